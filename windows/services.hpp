#pragma once

#include <QFile>
#include <QString>
#include <filesystem>
#include <functional>

class QWidget;

namespace zintrova {

/// The two looks of a message; the values are the classic message-box style numbers.
enum class MessageStyle { Plain = 0, Exclamation = 48 };

/// Everything the windows need from the desktop beyond drawing themselves. Window logic reaches
/// dialogs, the beep, the editor and the end of the program only through this, so tests can
/// record the calls instead of blocking on modal dialogs.
class Services {
  public:
    virtual ~Services() = default;

    /// Asks for one line of text in a modal dialog; gives "" on Cancel and on an empty entry.
    virtual QString askText(QWidget* parent, const QString& prompt) = 0;

    /// Shows a modal message with a single OK button and returns once it is dismissed.
    virtual void showMessage(QWidget* parent, const QString& text, MessageStyle style) = 0;

    virtual void soundBeep() = 0;

    /// Opens the file in the desktop's text editor without waiting for it. Gives false, with a
    /// sentence for the user in *reason, when no editor could be started. An opener that starts
    /// but soon reports a failure calls failedLater with its own words, on the window's thread;
    /// one that succeeds calls nothing. The path is the system's own, so that a name in no
    /// known encoding still leads to the file.
    virtual bool openInEditor(const std::filesystem::path& absolutePath, QString* reason,
                              std::function<void(const QString&)> failedLater) = 0;

    /// Ends the whole program at once, without any question.
    virtual void endProgram() = 0;

  protected:
    Services() = default;
    Services(const Services&) = default;
    Services& operator=(const Services&) = default;
};

/// A path as the user reads it. Only for showing: a name that is not in the system's encoding
/// comes out with replacement characters.
inline QString shownPath(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

} // namespace zintrova
