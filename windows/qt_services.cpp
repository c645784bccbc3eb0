#include "windows/qt_services.hpp"

#include "windows/identity.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <limits>
#include <memory>

namespace {

// How long View listens to the desktop's opener. Openers that fail do so within a second or two;
// one still running after this is taken to have started the editor and waits on it.
constexpr int kOpenerWatchMs = 5000;

// Line breaks as the user typed or pasted them: CR LF, lone CR and lone LF all break the line.
QString withLineSeparators(QString text) {
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

/// A message text that wraps between words where it can and anywhere where it must. A plain
/// QLabel only breaks between words, so a long run of digits ran past the edge of the box and
/// of the screen.
class WrappingText : public QLabel {
  public:
    WrappingText(const QString& text, int widestLine, QWidget* parent)
        : QLabel(text, parent), shown_(withLineSeparators(text)), widestLine_(widestLine) {
        // Gives the label a height-for-width size policy, which the message box's layout asks.
        setWordWrap(true);
        setTextFormat(Qt::PlainText);
    }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override {
        const QMargins m = contentsMargins();
        QTextLayout layout(shown_, font());
        return qCeil(layOut(layout, width - m.left() - m.right())) + m.top() + m.bottom();
    }

    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        const int width = qMin(naturalWidth(), widestLine_) + m.left() + m.right();
        return {width, heightForWidth(width)};
    }

    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        QTextLayout layout(shown_, font());
        const QRect box = contentsRect();
        layOut(layout, box.width());
        layout.draw(&painter, box.topLeft());
    }

  private:
    static qreal layOut(QTextLayout& layout, qreal width) {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return y;
    }

    int naturalWidth() const {
        QTextLayout layout(shown_, font());
        layOut(layout, std::numeric_limits<int>::max() / 4);
        qreal widest = 0;
        for (int i = 0; i < layout.lineCount(); ++i) {
            widest = qMax(widest, layout.lineAt(i).naturalTextWidth());
        }
        return qCeil(widest);
    }

    QString shown_;
    int widestLine_;
};

const QScreen* screenOf(const QWidget* widget) {
    const QScreen* screen = widget ? widget->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

/// The widest a message's text may be: half the screen, as the classic message box keeps it, and
/// never so wide that the box with its icon and margins leaves the screen.
int widestMessageLine(const QWidget* parent) {
    const QScreen* screen = screenOf(parent);
    const int available = screen ? screen->availableGeometry().width() : 640;
    return qMax(120, qMin(available / 2, available - 160));
}

/// The width a box needs so that the window manager can draw its whole title: the caption, in
/// the bold face title bars use, beside the window menu, minimise, maximise and close buttons.
int titleRoom(const QWidget& box) {
    QFont font = box.font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(box.windowTitle()) + 8 * metrics.height();
}

QString openerWords(QProcess& opener) {
    const QString words = QString::fromLocal8Bit(opener.readAllStandardError()).trimmed();
    if (!words.isEmpty()) {
        return words;
    }
    if (opener.exitStatus() == QProcess::CrashExit) {
        return QStringLiteral("%1 stopped unexpectedly.").arg(opener.program());
    }
    return QStringLiteral("%1 ended with status %2.").arg(opener.program()).arg(opener.exitCode());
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
    QMessageBox box(icon, titleText(), QString(), QMessageBox::Ok, parent);
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* standardText = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (grid && standardText) {
        auto* shown = new WrappingText(text, widestMessageLine(parent), &box);
        delete grid->replaceWidget(standardText, shown);
        standardText->hide();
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

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// What the opener is given: the path itself, or, for a name that is not in the system's
// encoding and would not survive the trip through a QString, its file URL, which xdg-open
// decodes back to the same bytes.
QString openerArgument(const std::filesystem::path& path) {
    const QString shown = shownPath(path);
    if (QFile::encodeName(shown).toStdString() == path.native()) {
        return shown;
    }
    return fileUrl(path).toString(QUrl::FullyEncoded);
}
#endif

} // namespace

bool QtServices::openInEditor(const std::filesystem::path& absolutePath, QString* reason,
                              std::function<void(const QString&)> failedLater) {
    const QString shown = QDir::toNativeSeparators(shownPath(absolutePath));
    std::error_code error;
    if (!std::filesystem::is_regular_file(absolutePath, error)) {
        if (reason) {
            *reason = QStringLiteral("The file %1 does not exist.").arg(shown);
        }
        return false;
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString openerPath = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (openerPath.isEmpty()) {
        if (reason) {
            *reason =
                QStringLiteral("The desktop could not start a text editor for %1: there is no "
                               "xdg-open.")
                    .arg(shown);
        }
        return false;
    }
    // No parent: an opener may wait on the editor it started, and deleting a running QProcess
    // would kill it, and with it the user's editor, when this program ends. Each one deletes
    // itself once it ends.
    auto* opener = new QProcess;
    opener->setProgram(openerPath);
    opener->setArguments({openerArgument(absolutePath)});
    opener->setStandardOutputFile(QProcess::nullDevice());
    // Cleared when the watch ends, so that a late end of the opener says nothing.
    auto report = std::make_shared<std::function<void(const QString&)>>(std::move(failedLater));
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, report](int exitCode, QProcess::ExitStatus status) {
                         if (*report && (status != QProcess::NormalExit || exitCode != 0)) {
                             (*report)(openerWords(*opener));
                         }
                         opener->deleteLater();
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, report](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) {
                             return;
                         }
                         if (*report) {
                             (*report)(opener->errorString());
                         }
                         opener->deleteLater();
                     });
    QTimer::singleShot(kOpenerWatchMs, opener, [report] { *report = nullptr; });
    opener->start();
    return true;
#else
    Q_UNUSED(failedLater);
    if (!QDesktopServices::openUrl(fileUrl(absolutePath))) {
        if (reason) {
            *reason =
                QStringLiteral("The desktop could not start a text editor for %1.").arg(shown);
        }
        return false;
    }
    return true;
#endif
}

void QtServices::endProgram() {
    // exit() rather than quit(): quit() first asks every window to close, and Exit asks nothing.
    QCoreApplication::exit(0);
}
