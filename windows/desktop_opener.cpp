#include "windows/desktop_opener.hpp"

#include "windows/services.hpp"
#include "windows/shortened_text.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <memory>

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

// How long View listens to the desktop's opener. Openers that fail do so within a second or two;
// one still running after this is taken to have started the editor and waits on it.
constexpr int kOpenerWatchMs = 5000;
// An opener that fails says why in a line or two, the last line often the one that matters. A
// flood of words is shown by its two ends, and read no further than this.
constexpr qint64 kMostWordsRead = 1024 * 1024;
constexpr qsizetype kLongestWordsShown = 600;
constexpr qsizetype kWordsShownAtEachEnd = 250;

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

/// What View keeps of an opener while it listens to it.
struct Watch {
    // Cleared when the watch ends, so that a late end of the opener says nothing.
    std::function<void(const QString&)> report;
    // The opener's standard error. A file, not a pipe: the editor inherits it, and a pipe whose
    // reading end went with the opener or with this program would kill the editor at its next
    // complaint. Removed when the watch ends; whatever still holds it open writes on unseen.
    std::unique_ptr<QTemporaryFile> words;
};

QString openerWords(QProcess& opener, QTemporaryFile* words) {
    if (words && words->seek(0)) {
        const QString said = QString::fromLocal8Bit(words->read(kMostWordsRead)).trimmed();
        if (!said.isEmpty()) {
            return shortenedText(said, kLongestWordsShown, kWordsShownAtEachEnd);
        }
    }
    if (opener.exitStatus() == QProcess::CrashExit) {
        return QStringLiteral("%1 stopped unexpectedly.").arg(opener.program());
    }
    return QStringLiteral("%1 ended with status %2.").arg(opener.program()).arg(opener.exitCode());
}

std::unique_ptr<QTemporaryFile> wordsFile() {
    auto file = std::make_unique<QTemporaryFile>(
        QDir(QDir::tempPath()).filePath(QStringLiteral("zintrova95-opener-XXXXXX")));
    return file->open() ? std::move(file) : nullptr;
}

void startWatched(const QString& openerPath, const std::filesystem::path& absolutePath,
                  std::function<void(const QString&)> failedLater) {
    // No parent: an opener may wait on the editor it started, and deleting a running QProcess
    // would kill it, and with it the user's editor, when this program ends. Each one deletes
    // itself once it ends.
    auto* opener = new QProcess;
    opener->setProgram(openerPath);
    opener->setArguments({openerArgument(absolutePath)});
    auto watch = std::make_shared<Watch>(Watch{std::move(failedLater), wordsFile()});
    // Nothing of this program is left for the opener or the editor to read from or write to.
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(watch->words ? watch->words->fileName() : QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, watch](int exitCode, QProcess::ExitStatus status) {
                         if (watch->report && (status != QProcess::NormalExit || exitCode != 0)) {
                             watch->report(openerWords(*opener, watch->words.get()));
                         }
                         opener->deleteLater();
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, watch](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) {
                             return;
                         }
                         if (watch->report) {
                             watch->report(opener->errorString());
                         }
                         opener->deleteLater();
                     });
    QTimer::singleShot(kOpenerWatchMs, opener, [watch] {
        watch->report = nullptr;
        watch->words.reset();
    });
    opener->start();
}

#endif

} // namespace

bool openWithDesktop(const std::filesystem::path& absolutePath, QString* reason,
                     std::function<void(const QString&)> failedLater) {
    const QString shown = QDir::toNativeSeparators(shownPath(absolutePath));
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
    startWatched(openerPath, absolutePath, std::move(failedLater));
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
