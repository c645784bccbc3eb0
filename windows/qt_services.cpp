#include "windows/qt_services.hpp"

#include "windows/desktop_opener.hpp"
#include "windows/identity.hpp"
#include "windows/large_text_accessible.hpp"
#include "windows/large_text_filter.hpp"
#include "windows/wrapping_text.hpp"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <limits>

namespace zintrova {

namespace {

/// The width a box needs so that the window manager can draw its whole title: the caption, in
/// the bold face title bars use, beside the window menu, minimise, maximise and close buttons.
int titleRoom(const QWidget& box) {
    QFont font = box.font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(box.windowTitle()) + 8 * metrics.height();
}

} // namespace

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
    if (auto* field = dialog.findChild<QLineEdit*>()) {
        field->setMaxLength(std::numeric_limits<int>::max());
        new LargeTextFilter(field);
        LargeTextAccessible::install(field);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    return dialog.textValue();
}

void QtServices::showMessage(QWidget* parent, const QString& text, MessageStyle style) {
    const auto icon =
        style == MessageStyle::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon;
    QMessageBox box(icon, titleText(), QString(), QMessageBox::Ok, parent);
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* standardText = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (grid && standardText) {
        auto* shown = new WrappingText(text, widestMessageLine(parent), &box);
        delete grid->replaceWidget(standardText, shown);
        standardText->hide();
#ifdef Q_OS_WIN
        // Ctrl+C copies a Windows message box, title, text and buttons, from this label.
        standardText->setTextFormat(Qt::PlainText);
        standardText->setText(text);
#endif
        // A row of its own that only holds the box open wide enough for its title.
        grid->addItem(new QSpacerItem(titleRoom(box), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    } else {
        box.setText(text);
    }
    box.exec();
}

void QtServices::soundBeep() {
    QApplication::beep();
}

bool QtServices::openInEditor(const std::filesystem::path& absolutePath, QString* reason,
                              std::function<void(const QString&)> failedLater) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(absolutePath, error)) {
        if (reason) {
            *reason = QStringLiteral("The file %1 does not exist.")
                          .arg(QDir::toNativeSeparators(shownPath(absolutePath)));
        }
        return false;
    }
    return openWithDesktop(absolutePath, reason, std::move(failedLater));
}

void QtServices::endProgram() {
    // exit() rather than quit(): quit() first asks every window to close, and Exit asks nothing.
    QCoreApplication::exit(0);
}

} // namespace zintrova
