#include "windows/desktop_opener.hpp"

#include "windows/services.hpp"
#include "windows/shortened_text.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <memory>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zintrova {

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
// flood of words is shown by its two ends, and no more than this of it is ever kept.
constexpr off_t kMostWordsRead = 1024 * 1024;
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

/// The opener's standard error, which is also the standard error of the editor it starts, for
/// as long as the editor runs. A pipe would not do: the editor outlives any reading end of this
/// program's, and its next complaint would then kill it. So it is a file, and one with no name,
/// so that nothing of it is ever left in the temporary folder, even by a killed program; and it
/// is made at its full size at once and sealed against growing, so that whatever is written to
/// it never holds more than that. Once the watch is over it is emptied, and every later write to
/// it fails quietly, with an error rather than a signal, and takes no room.
class WordsFile {
  public:
    WordsFile() {
#if defined(MFD_ALLOW_SEALING) && defined(F_SEAL_GROW)
        fd_ = ::memfd_create("zintrova95-opener", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (fd_ >= 0 && (::ftruncate(fd_, kMostWordsRead) != 0 ||
                         ::fcntl(fd_, F_ADD_SEALS, F_SEAL_GROW) != 0)) {
            forget();
        }
#endif
    }
    ~WordsFile() {
        forget();
    }
    WordsFile(const WordsFile&) = delete;
    WordsFile& operator=(const WordsFile&) = delete;

    /// -1 where the system offers no such file, and the words go unheard.
    int fd() const {
        return fd_;
    }

    QByteArray said() const {
        // The opener writes through this very open file, so the two share how far it has got.
        const off_t written = fd_ >= 0 ? ::lseek(fd_, 0, SEEK_CUR) : 0;
        QByteArray bytes(written > 0 ? qMin<qint64>(written, kMostWordsRead) : 0,
                         Qt::Uninitialized);
        const ssize_t got = bytes.isEmpty() ? 0 : ::pread(fd_, bytes.data(), bytes.size(), 0);
        bytes.truncate(got > 0 ? static_cast<qsizetype>(got) : 0);
        return bytes;
    }

    void forget() {
        if (fd_ >= 0) {
            ::ftruncate(fd_, 0);
            ::close(fd_);
            fd_ = -1;
        }
    }

  private:
    int fd_ = -1;
};

/// What View keeps of an opener while it listens to it.
struct Watch {
    // Cleared when the watch ends, so that a late end of the opener says nothing.
    std::function<void(const QString&)> report;
    WordsFile words;
};

QString openerWords(QProcess& opener, const WordsFile& words) {
    const QString said = QString::fromLocal8Bit(words.said()).trimmed();
    if (!said.isEmpty()) {
        return shortenedText(said, kLongestWordsShown, kWordsShownAtEachEnd);
    }
    if (opener.exitStatus() == QProcess::CrashExit) {
        return QStringLiteral("%1 stopped unexpectedly.").arg(opener.program());
    }
    return QStringLiteral("%1 ended with status %2.").arg(opener.program()).arg(opener.exitCode());
}

void startWatched(const QString& openerPath, const std::filesystem::path& absolutePath,
                  std::function<void(const QString&)> failedLater) {
    // No parent: an opener may wait on the editor it started, and deleting a running QProcess
    // would kill it, and with it the user's editor, when this program ends. Each one deletes
    // itself once it ends.
    auto* opener = new QProcess;
    opener->setProgram(openerPath);
    opener->setArguments({openerArgument(absolutePath)});
    auto watch = std::make_shared<Watch>();
    watch->report = std::move(failedLater);
    // Nothing of this program is left for the opener or the editor to read from or write to.
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // QProcess hands a child only files by name; the nameless one takes its place as the child
    // starts.
    if (const int words = watch->words.fd(); words >= 0) {
        opener->setChildProcessModifier([words] { ::dup2(words, STDERR_FILENO); });
    }
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, watch](int exitCode, QProcess::ExitStatus status) {
                         if (watch->report && (status != QProcess::NormalExit || exitCode != 0)) {
                             watch->report(openerWords(*opener, watch->words));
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
        watch->words.forget();
    });
    // An opener that waits on its editor is never deleted: the watch ends with the program.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, opener,
                     [watch] { watch->words.forget(); });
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

} // namespace zintrova
