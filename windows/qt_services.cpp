#include "windows/qt_services.hpp"

#include "windows/identity.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <limits>
#include <memory>
#include <optional>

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

// A paste longer than this goes into the entry field in one step. QLineEdit records one undo
// step per pasted character, which for ten megabytes kept the window from answering for seconds.
constexpr qsizetype kLargePaste = 10000;

// A field text longer than this is not laid out: QLineEdit lays out its whole line on every
// change and measures it again on every paint, even of the blinking cursor, which for ten million
// characters takes seconds each time, and a fifth of a second for one million. The field then
// shows the text's two ends and its length instead; the text itself stays whole.
constexpr qsizetype kLongestLaidOut = 100000;
constexpr qsizetype kShownAtEachEnd = 10;

QString summaryOf(const QString& text) {
    qsizetype head = kShownAtEachEnd;
    if (text.at(head - 1).isHighSurrogate()) {
        ++head;
    }
    qsizetype tail = kShownAtEachEnd;
    if (text.at(text.size() - tail).isLowSurrogate()) {
        ++tail;
    }
    const QString length = QLocale(QLocale::English, QLocale::UnitedStates).toString(text.size());
    return text.left(head) + QChar(0x2026) + text.right(tail) +
           QStringLiteral(" (%1 characters)").arg(length);
}

/// Takes over the entry field's pastes of large texts, from the keyboard, the context menu and
/// the middle button, and inserts them in one step, as the user's own paste would: replacing the
/// selection, with the cursor after the inserted text. One Undo takes such a paste back.
class LargeTextField : public QObject {
  public:
    explicit LargeTextField(QLineEdit* edit) : QObject(edit), edit_(edit) {
        edit->installEventFilter(this);
        summary_ = new QLabel(edit);
        summary_->setAttribute(Qt::WA_TransparentForMouseEvents);
        summary_->setTextFormat(Qt::PlainText);
        summary_->hide();
        connect(edit, &QLineEdit::textChanged, this, [this] { showText(); });
        // Any change the user makes after a large paste ends what Undo can take back.
        connect(edit, &QLineEdit::textEdited, this, [this] { undoText_.reset(); });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != edit_) {
            return false;
        }
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool paste = key->matches(QKeySequence::Paste);
            const bool undo = key->matches(QKeySequence::Undo) && undoText_;
            const bool copy =
                (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)) &&
                edit_->echoMode() != QLineEdit::Normal;
            // QLineEdit also records one undo step per character it deletes.
            const bool erase = (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) &&
                               edit_->selectionLength() > kLargePaste && !edit_->isReadOnly();
            const bool ours = (paste && isLarge(QClipboard::Clipboard)) || undo || copy || erase;
            if (!ours) {
                return false;
            }
            if (event->type() == QEvent::ShortcutOverride) {
                // Keeps the key from any shortcut so that it comes to the field as a key press.
                event->accept();
                return true;
            }
            if (paste) {
                insertLarge(QClipboard::Clipboard);
            } else if (undo) {
                undoLargePaste();
            } else if (erase) {
                eraseSelection();
            } else {
                copySelection(key->matches(QKeySequence::Cut));
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::MiddleButton ||
                !QGuiApplication::clipboard()->supportsSelection() ||
                !isLarge(QClipboard::Selection)) {
                return false;
            }
            // The press has put the cursor under the pointer; the paste goes there.
            edit_->deselect();
            insertLarge(QClipboard::Selection);
            return true;
        }
        case QEvent::ContextMenu: {
            QMenu* menu = edit_->createStandardContextMenu();
            if (QAction* paste = standardAction(menu, "edit-paste", "&Paste")) {
                disconnect(paste, nullptr, edit_, nullptr);
                connect(paste, &QAction::triggered, this, [this] {
                    if (isLarge(QClipboard::Clipboard)) {
                        insertLarge(QClipboard::Clipboard);
                    } else {
                        edit_->paste();
                    }
                });
            }
            if (QAction* undo = standardAction(menu, "edit-undo", "&Undo"); undo && undoText_) {
                disconnect(undo, nullptr, edit_, nullptr);
                undo->setEnabled(true);
                connect(undo, &QAction::triggered, this, [this] { undoLargePaste(); });
            }
            // QLineEdit offers no Copy or Cut over a text it does not show.
            if (edit_->echoMode() != QLineEdit::Normal) {
                for (const bool cut : {false, true}) {
                    QAction* action = cut ? standardAction(menu, "edit-cut", "Cu&t")
                                          : standardAction(menu, "edit-copy", "&Copy");
                    if (action) {
                        disconnect(action, nullptr, edit_, nullptr);
                        action->setEnabled(edit_->hasSelectedText() &&
                                           (!cut || !edit_->isReadOnly()));
                        connect(action, &QAction::triggered, this,
                                [this, cut] { copySelection(cut); });
                    }
                }
            }
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        case QEvent::Paint:
            if (!summary_->isVisible()) {
                return false;
            }
            paintFrame();
            return true;
        case QEvent::Resize:
            placeSummary();
            return false;
        default:
            return false;
        }
    }

  private:
    struct Before {
        QString text;
        int cursor;
    };

    /// One of the actions of QLineEdit's own context menu: by its name where Qt gives one, else by
    /// its text, translated as QLineEdit translates it.
    static QAction* standardAction(QMenu* menu, const char* name, const char* text) {
        const QString shown = QCoreApplication::translate("QLineEdit", text);
        for (QAction* action : menu->actions()) {
            if (action->objectName() == QLatin1String(name) ||
                action->text().section(QLatin1Char('\t'), 0, 0) == shown) {
                return action;
            }
        }
        return nullptr;
    }

    bool isLarge(QClipboard::Mode mode) const {
        return !edit_->isReadOnly() &&
               QGuiApplication::clipboard()->text(mode).size() > kLargePaste;
    }

    void insertLarge(QClipboard::Mode mode) {
        // Every character as the clipboard holds it, line breaks included, as QLineEdit's own
        // paste keeps them.
        const QString pasted = QGuiApplication::clipboard()->text(mode);
        QString text = edit_->text();
        const int start =
            edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
        const int replaced = edit_->hasSelectedText() ? int(edit_->selectedText().size()) : 0;
        undoText_ = Before{text, edit_->cursorPosition()};
        text.replace(start, replaced, pasted);
        setWholeText(text, start + int(pasted.size()));
    }

    void undoLargePaste() {
        const Before before = *undoText_;
        undoText_.reset();
        setWholeText(before.text, before.cursor);
    }

    void copySelection(bool cut) {
        if (!edit_->hasSelectedText()) {
            return;
        }
        QGuiApplication::clipboard()->setText(edit_->selectedText());
        if (cut && !edit_->isReadOnly()) {
            eraseSelection();
        }
    }

    void eraseSelection() {
        const int start = edit_->selectionStart();
        QString text = edit_->text();
        undoText_ = Before{text, edit_->cursorPosition()};
        text.remove(start, edit_->selectionLength());
        setWholeText(text, start);
    }

    /// Sets the text without laying out a huge one: the echo mode must change before the text
    /// arrives, or QLineEdit lays it out once more.
    void setWholeText(const QString& text, int cursor) {
        const bool huge = text.size() > kLongestLaidOut;
        if (huge) {
            edit_->setEchoMode(QLineEdit::NoEcho);
        }
        edit_->setText(text);
        edit_->setCursorPosition(cursor);
    }

    void showText() {
        const QString& text = edit_->text();
        if (text.size() > kLongestLaidOut) {
            if (edit_->echoMode() == QLineEdit::Normal) {
                edit_->setEchoMode(QLineEdit::NoEcho);
            }
            summary_->setText(summaryOf(text));
            // Wide enough for the whole summary, the length at its end above all; the dialog
            // grows with the field.
            const int needed = edit_->width() - summaryBox().width() +
                               summary_->fontMetrics().horizontalAdvance(summary_->text()) + 2;
            edit_->setMinimumWidth(qMax(plainMinimumWidth_, needed));
            placeSummary();
            summary_->show();
        } else if (edit_->echoMode() == QLineEdit::NoEcho) {
            summary_->hide();
            edit_->setMinimumWidth(plainMinimumWidth_);
            edit_->setEchoMode(QLineEdit::Normal);
        }
    }

    /// The field's frame and background without its text, which the summary label shows.
    void paintFrame() {
        QStyleOptionFrame panel;
        panel.initFrom(edit_);
        panel.rect = edit_->contentsRect();
        panel.lineWidth =
            edit_->hasFrame()
                ? edit_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, edit_)
                : 0;
        panel.midLineWidth = 0;
        panel.state |= QStyle::State_Sunken;
        if (edit_->isReadOnly()) {
            panel.state |= QStyle::State_ReadOnly;
        }
        QPainter painter(edit_);
        edit_->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, edit_);
    }

    /// Where the field's own text would be: inside the frame, past the text margins.
    QRect summaryBox() const {
        return edit_->rect().marginsRemoved(edit_->textMargins()).adjusted(3, 1, -3, -1);
    }

    void placeSummary() { summary_->setGeometry(summaryBox()); }

    QLineEdit* edit_;
    QLabel* summary_;
    int plainMinimumWidth_ = edit_->minimumWidth();
    std::optional<Before> undoText_;
};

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
        new LargeTextField(edit);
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
