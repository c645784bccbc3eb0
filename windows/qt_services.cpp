#include "windows/qt_services.hpp"

#include "windows/identity.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>
#include <limits>

QString QtServices::askText(QWidget* parent, const QString& prompt) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(titleText());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(prompt);
    dialog.setTextValue(QString());
    // The prompts run to a few sentences; unwrapped they would stretch the dialog across the
    // screen.
    if (auto* label = dialog.findChild<QLabel*>()) {
        label->setWordWrap(true);
    }
    // QLineEdit stops at 32,767 characters by default and drops the rest of a paste without a word.
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        edit->setMaxLength(std::numeric_limits<int>::max());
    }
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    return dialog.textValue();
}

void QtServices::showMessage(QWidget* parent, const QString& text, MessageStyle style) {
    const auto icon =
        style == MessageStyle::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon;
    QMessageBox box(icon, titleText(), text, QMessageBox::Ok, parent);
    box.exec();
}

void QtServices::soundBeep() {
    QApplication::beep();
}

namespace {

// The file's URL from the path's own bytes, percent-encoded, so that no byte is lost to a
// decoding on the way to the desktop.
QUrl fileUrl(const std::filesystem::path& path) {
#ifdef _WIN32
    return QUrl::fromLocalFile(QString::fromStdWString(path.native()));
#else
    return QUrl::fromEncoded(QByteArrayLiteral("file://") +
                                 QByteArray::fromStdString(path.native()).toPercentEncoding("/"),
                             QUrl::StrictMode);
#endif
}

} // namespace

bool QtServices::openInEditor(const std::filesystem::path& absolutePath, QString* reason) {
    const QString shown = QDir::toNativeSeparators(shownPath(absolutePath));
    std::error_code error;
    if (!std::filesystem::is_regular_file(absolutePath, error)) {
        if (reason) {
            *reason = QStringLiteral("The file %1 does not exist.").arg(shown);
        }
        return false;
    }
    if (!QDesktopServices::openUrl(fileUrl(absolutePath))) {
        if (reason) {
            *reason =
                QStringLiteral("The desktop could not start a text editor for %1.").arg(shown);
        }
        return false;
    }
    return true;
}

void QtServices::endProgram() {
    // exit() rather than quit(): quit() first asks every window to close, and Exit asks nothing.
    QCoreApplication::exit(0);
}
