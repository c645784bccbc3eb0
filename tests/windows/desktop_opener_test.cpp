#include "tests/support/qt_services_suite.hpp"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>

using zintrova::QtServices;
using zintrova::test::QtServicesSuite;

namespace {

// A loaded machine can take seconds to start a process; each wait below ends as soon as what it
// waits for is there, so a generous limit costs nothing.
constexpr int kWaitMs = 30000;

// On Windows the shell opens the list through its association for .txt files, with no opener of
// ours in between to stand in for: the end-to-end run under Wine checks that path.
#ifdef _WIN32
#define SKIP_WITHOUT_XDG_OPEN() QSKIP("Windows opens the list through its own file associations")
#else
#define SKIP_WITHOUT_XDG_OPEN() static_cast<void>(0)
#endif

/// A stand-in for the desktop's opener, put first on PATH: a real script in a real folder.
class StandInOpener {
  public:
    explicit StandInOpener(const QByteArray& body) {
        path_ = qgetenv("PATH");
        if (!folder_.isValid()) {
            return;
        }
        if (!body.isNull()) {
            QFile script(folder_.filePath(QStringLiteral("xdg-open")));
            if (!script.open(QIODevice::WriteOnly)) {
                return;
            }
            script.write("#!/bin/sh\n" + body + "\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // With no stand-in, only the empty folder: the machine's own opener must never stand in
        // for a missing one.
        QByteArray path = QFile::encodeName(folder_.path());
        if (!body.isNull()) {
            path += ":/usr/bin:/bin";
        }
        qputenv("PATH", path);
        ready_ = true;
    }
    ~StandInOpener() { qputenv("PATH", path_); }
    StandInOpener(const StandInOpener&) = delete;
    StandInOpener& operator=(const StandInOpener&) = delete;

    bool ready() const { return ready_; }
    QString file(const char* name) const { return folder_.filePath(QLatin1String(name)); }
    /// Whether the process whose id the stand-in wrote to its file `name` has ended and been
    /// reaped; an opener is reaped by the QProcess that ran it, as that notices the end.
    bool reaped(const char* name) const {
        QFile record(file(name));
        const QByteArray pid = record.open(QIODevice::ReadOnly) ? record.readAll().trimmed() : "";
        return !pid.isEmpty() && !QFileInfo::exists(QStringLiteral("/proc/") + QLatin1String(pid));
    }
    /// Leaves the file that a stand-in holding on waits for ("$0.go") before it goes on.
    bool letGo() const {
        QFile go(file("xdg-open.go"));
        return go.open(QIODevice::WriteOnly);
    }

  private:
    QTemporaryDir folder_;
    QByteArray path_;
    bool ready_ = false;
};

/// An empty list in a folder of its own, for the desktop to open.
class EmptyList {
  public:
    EmptyList() {
        QFile list(path());
        ready_ = folder_.isValid() && list.open(QIODevice::WriteOnly);
    }

    bool ready() const { return ready_; }
    QString path() const { return folder_.filePath(QStringLiteral("primes.txt")); }
    /// The same, as the system's own path.
    std::filesystem::path file() const { return std::filesystem::path(path().toStdU16String()); }

  private:
    QTemporaryDir folder_;
    bool ready_ = false;
};

} // namespace

class DesktopOpenerTest : public QtServicesSuite {
    Q_OBJECT

  private slots:
    void openInEditor_data();
    void openInEditor();
    void openInEditorHandsOverTheFilesOwnName_data();
    void openInEditorHandsOverTheFilesOwnName();
    void openInEditorExplainsAMissingFile();
    void openInEditorNeverWaitsForTheOpener();
    void openInEditorLeavesTheEditorAlive_data();
    void openInEditorLeavesTheEditorAlive();
    void openInEditorKeepsNothingOfTheEditorsWords_data();
    void openInEditorKeepsNothingOfTheEditorsWords();
};

namespace {
enum class Opened { Silently, FailsAtOnce, FailsLater };
}

void DesktopOpenerTest::openInEditor_data() {
    QTest::addColumn<QByteArray>("opener");
    QTest::addColumn<Opened>("outcome");
    QTest::addColumn<QString>("words");
    // The arguments take their name only once written whole, and the opener's id is kept so
    // that the test can tell when it has ended.
    QTest::newRow("succeeds") << QByteArray("echo $$ > \"$0.pid\"; printf '%s\\n' \"$@\" > "
                                            "\"$0.part\" && mv \"$0.part\" \"$0.args\"; exit 0")
                              << Opened::Silently << QString();
    QTest::newRow("fails in its own words")
        << QByteArray("echo 'xdg-open: x-terminal-emulator: not found' >&2; exit 3")
        << Opened::FailsLater << QStringLiteral("x-terminal-emulator: not found");
    QTest::newRow("fails without a word")
        << QByteArray("exit 4") << Opened::FailsLater << QStringLiteral("status 4");
    QTest::newRow("is killed") << QByteArray("kill -9 $$") << Opened::FailsLater
                               << QStringLiteral("stopped");
    // A flood of words is shown by its two ends, the last words included.
    QTest::newRow("fails at great length")
        << QByteArray("yes 'xdg-open: no method available for opening the file' | head -c 200000 "
                      ">&2; echo 'the last words' >&2; exit 3")
        << Opened::FailsLater << QStringLiteral("the last words");
    QTest::newRow("is missing") << QByteArray() << Opened::FailsAtOnce
                                << QStringLiteral("xdg-open");
}

void DesktopOpenerTest::openInEditor() {
    SKIP_WITHOUT_XDG_OPEN();
    QFETCH(QByteArray, opener);
    QFETCH(Opened, outcome);
    QFETCH(QString, words);
    const EmptyList list;
    QVERIFY(list.ready());
    StandInOpener standIn(opener);
    QVERIFY(standIn.ready());

    QString reason = QStringLiteral("untouched");
    QStringList lateReasons;
    const bool started = services_.openInEditor(
        list.file(), &reason, [&](const QString& words) { lateReasons << words; });

    QCOMPARE(started, outcome != Opened::FailsAtOnce);
    if (outcome == Opened::FailsAtOnce) {
        QVERIFY2(reason.contains(words), qPrintable(reason));
        QVERIFY2(reason.contains(QDir::toNativeSeparators(list.path())), qPrintable(reason));
        return;
    }
    QCOMPARE(reason, QStringLiteral("untouched"));
    if (outcome == Opened::FailsLater) {
        QTRY_COMPARE_WITH_TIMEOUT(lateReasons.size(), 1, kWaitMs);
        QVERIFY2(lateReasons[0].contains(words), qPrintable(lateReasons[0]));
        QVERIFY2(lateReasons[0].size() < 1000, qPrintable(lateReasons[0].left(2000)));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(standIn.file("xdg-open.args")), kWaitMs);
        QFile args(standIn.file("xdg-open.args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(args.readAll()), list.path() + QLatin1Char('\n'));
        // A report of its end could come only once the opener has ended and been seen to.
        QTRY_VERIFY_WITH_TIMEOUT(standIn.reaped("xdg-open.pid"), kWaitMs);
        QTest::qWait(300);
        QVERIFY2(lateReasons.isEmpty(), qPrintable(lateReasons.join('\n')));
    }
    // A failure is told once.
    QTest::qWait(100);
    QCOMPARE(lateReasons.size(), outcome == Opened::FailsLater ? 1 : 0);
}

void DesktopOpenerTest::openInEditorHandsOverTheFilesOwnName_data() {
    QTest::addColumn<QByteArray>("folderName");
    QTest::newRow("plain") << QByteArray("lists");
    QTest::newRow("space and accent") << QByteArray("my lists \xc3\xa9");
    // Not UTF-8: the path's own bytes must reach the opener, not a decoded guess.
    QTest::newRow("not UTF-8") << QByteArray("\xff\xfe");
}

void DesktopOpenerTest::openInEditorHandsOverTheFilesOwnName() {
#ifdef _WIN32
    SKIP_WITHOUT_XDG_OPEN();
#else
    QFETCH(QByteArray, folderName);
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const std::filesystem::path folder =
        std::filesystem::path(parent.path().toStdU16String()) / folderName.toStdString();
    std::filesystem::create_directory(folder);
    const std::filesystem::path list = folder / "primes.txt";
    std::ofstream(list) << " 2 \r\n";
    // The argument takes its name only once written whole.
    StandInOpener standIn("printf '%s' \"$1\" > \"$0.part\" && mv \"$0.part\" \"$0.args\"");
    QVERIFY(standIn.ready());

    QString reason = QStringLiteral("untouched");
    QVERIFY(services_.openInEditor(list, &reason, [](const QString&) {}));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(standIn.file("xdg-open.args")), kWaitMs);
    QFile args(standIn.file("xdg-open.args"));
    QVERIFY(args.open(QIODevice::ReadOnly));
    QByteArray opened = args.readAll();
    // A name the system's encoding cannot carry goes as a file URL, which openers decode.
    if (opened.startsWith("file://")) {
        opened = QByteArray::fromPercentEncoding(opened.mid(7));
    }
    // Qt's own removal of the folder goes by decoded names, which miss a name not in UTF-8.
    std::filesystem::remove_all(folder);
    QCOMPARE(reason, QStringLiteral("untouched"));
    QCOMPARE(opened, QByteArray::fromStdString(list.native()));
#endif
}

void DesktopOpenerTest::openInEditorExplainsAMissingFile() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString list = folder.filePath(QStringLiteral("primes.txt"));
    StandInOpener standIn("touch \"$0.ran\"");
    QVERIFY(standIn.ready());

    QString reason;
    const bool started = services_.openInEditor(std::filesystem::path(list.toStdU16String()),
                                                &reason, [](const QString&) {});

    QVERIFY(!started);
    QVERIFY2(reason.contains(QDir::toNativeSeparators(list)), qPrintable(reason));
    QVERIFY2(reason.contains(QStringLiteral("does not exist")), qPrintable(reason));
    QTest::qWait(200);
    QVERIFY(!QFile::exists(standIn.file("xdg-open.ran")));
}

void DesktopOpenerTest::openInEditorNeverWaitsForTheOpener() {
    SKIP_WITHOUT_XDG_OPEN();
    // This opener holds on until the test lets it go, then fails: only an open call that
    // returned at once, with the opener still running, lets the test reach that point.
    const EmptyList list;
    QVERIFY(list.ready());
    StandInOpener standIn("i=0; while [ ! -e \"$0.go\" ] && [ $i -lt 400 ]; do sleep 0.05; "
                          "i=$((i+1)); done; echo released >&2; exit 5");
    QVERIFY(standIn.ready());

    QStringList lateReasons;
    QVERIFY(services_.openInEditor(list.file(), nullptr,
                                   [&](const QString& words) { lateReasons << words; }));
    QTest::qWait(100);
    QVERIFY(lateReasons.isEmpty());
    QVERIFY(standIn.letGo());
    QTRY_COMPARE_WITH_TIMEOUT(lateReasons, QStringList({"released"}), kWaitMs);
}

// The editor the opener starts writes to its standard error after the opener has ended, or after
// the program that asked for it has ended too; it must live on to save the user's work.
void DesktopOpenerTest::openInEditorLeavesTheEditorAlive_data() {
    QTest::addColumn<bool>("programEnds");
    QTest::newRow("after the opener ended") << false;
    QTest::newRow("after the program ended") << true;
}

void DesktopOpenerTest::openInEditorLeavesTheEditorAlive() {
    QFETCH(bool, programEnds);
    SKIP_WITHOUT_XDG_OPEN();
    const EmptyList list;
    QVERIFY(list.ready());
    // The editor waits for the word to go, complains twice, then shows it lived through it.
    StandInOpener standIn(
        "( i=0; while [ ! -e \"$0.go\" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; "
        "echo 'editor: a warning' >&2; sleep 0.1; echo 'editor: another' >&2; "
        "touch \"$0.survived\" ) & echo $$ > \"$0.pid\"; touch \"$0.started\"; exit 0");
    QVERIFY(standIn.ready());

    if (programEnds) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZINTROVA_TEST_OPEN_THEN_END"), list.path());
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(program.waitForFinished(kWaitMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    } else {
        QStringList lateReasons;
        QVERIFY(services_.openInEditor(list.file(), nullptr,
                                       [&](const QString& words) { lateReasons << words; }));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(standIn.file("xdg-open.started")), kWaitMs);
        // Once the opener is reaped its end has been noticed; a moment more lets its watcher go.
        QTRY_VERIFY_WITH_TIMEOUT(standIn.reaped("xdg-open.pid"), kWaitMs);
        QTest::qWait(300);
        QVERIFY(lateReasons.isEmpty());
    }
    // The program may end before the opener it started has run at all.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(standIn.file("xdg-open.started")), kWaitMs);
    QVERIFY(standIn.letGo());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(standIn.file("xdg-open.survived")), kWaitMs);
}

namespace {
enum class WatchEnd { WatchTimesOut, ProgramEnds, ProgramIsKilled };

/// TMPDIR set to a folder of the test's own while this lives, for this process and its children.
class OwnTempFolder {
  public:
    OwnTempFolder() : saved_(qgetenv("TMPDIR")), wasSet_(qEnvironmentVariableIsSet("TMPDIR")) {
        qputenv("TMPDIR", QFile::encodeName(folder_.path()));
    }
    ~OwnTempFolder() {
        if (wasSet_) {
            qputenv("TMPDIR", saved_);
        } else {
            qunsetenv("TMPDIR");
        }
    }
    OwnTempFolder(const OwnTempFolder&) = delete;
    OwnTempFolder& operator=(const OwnTempFolder&) = delete;

    bool isValid() const { return folder_.isValid(); }
    /// Everything in it, and the bytes each holds.
    QStringList contents() const {
        QStringList found;
        QDirIterator it(folder_.path(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            found << QStringLiteral("%1 (%2 bytes)").arg(it.fileName()).arg(it.fileInfo().size());
        }
        return found;
    }

  private:
    QTemporaryDir folder_; // made before TMPDIR points into it
    QByteArray saved_;
    bool wasSet_;
};
} // namespace

// What View hears from the opener is also the standard error of the editor it starts, which may
// write to it for days. Nothing of it may be left in the temporary folder, whenever and however
// the program ends, nor may the editor's words pile up anywhere after the watch, while the editor
// lives on. The opener either starts the editor and ends, or waits on it.
void DesktopOpenerTest::openInEditorKeepsNothingOfTheEditorsWords_data() {
    QTest::addColumn<bool>("openerWaits");
    QTest::addColumn<WatchEnd>("end");
    QTest::newRow("opener ended, watch over") << false << WatchEnd::WatchTimesOut;
    QTest::newRow("opener ended, program ended") << false << WatchEnd::ProgramEnds;
    QTest::newRow("opener waits, program ended within the watch") << true << WatchEnd::ProgramEnds;
    QTest::newRow("opener waits, program killed within the watch")
        << true << WatchEnd::ProgramIsKilled;
}

void DesktopOpenerTest::openInEditorKeepsNothingOfTheEditorsWords() {
    QFETCH(bool, openerWaits);
    QFETCH(WatchEnd, end);
    SKIP_WITHOUT_XDG_OPEN();
    const EmptyList list;
    QVERIFY(list.ready());
    // The editor waits for the word to go, pours out 4 MiB of complaints, then tells how much its
    // standard error holds, and that it lived through it.
    const QByteArray editor =
        "i=0; while [ ! -e \"$0.go\" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; "
        "head -c 4194304 /dev/zero >&2; stat -L -c %s /proc/self/fd/2 > \"$0.kept\"; "
        "echo 'editor: still here' >&2; touch \"$0.survived\"";
    // The editor's id is kept, so that the test can look at the standard error it holds.
    StandInOpener standIn(
        openerWaits ? "echo $$ > \"$0.editor\"; touch \"$0.started\"; " + editor
                    : "( " + editor + " ) & echo $! > \"$0.editor\"; touch \"$0.started\"; exit 0");
    QVERIFY(standIn.ready());
    const OwnTempFolder temp;
    QVERIFY(temp.isValid());

    if (end == WatchEnd::WatchTimesOut) {
        QVERIFY(services_.openInEditor(list.file(), nullptr, [](const QString&) {}));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(standIn.file("xdg-open.started")), kWaitMs);
        QVERIFY2(temp.contents().isEmpty(), qPrintable(temp.contents().join(QLatin1Char(' '))));
        // The watch lasts 5 s, and empties the file it listened through as it ends: the editor
        // holds that file as its standard error, and sees it emptied.
        QFile editorId(standIn.file("xdg-open.editor"));
        QVERIFY(editorId.open(QIODevice::ReadOnly));
        const std::filesystem::path heard =
            "/proc/" + editorId.readAll().trimmed().toStdString() + "/fd/2";
        const auto watchOver = [&heard] {
            std::error_code error;
            return std::filesystem::file_size(heard, error) == 0 && !error;
        };
        QTRY_VERIFY_WITH_TIMEOUT(watchOver(), kWaitMs);
    } else {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Qt's own runtime folder would otherwise be made in the temporary folder.
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        if (openerWaits) {
            // The program leaves a running opener's QProcess undeleted when it ends, on purpose:
            // deleting it would kill the opener, and the editor with it. A sanitizer build's
            // leak check would count that as a leak and fail the program.
            QStringList options = environment.value(QStringLiteral("ASAN_OPTIONS"))
                                      .split(QLatin1Char(':'), Qt::SkipEmptyParts);
            options << QStringLiteral("detect_leaks=0");
            environment.insert(QStringLiteral("ASAN_OPTIONS"), options.join(QLatin1Char(':')));
        }
        environment.insert(end == WatchEnd::ProgramEnds
                               ? QStringLiteral("ZINTROVA_TEST_OPEN_THEN_END")
                               : QStringLiteral("ZINTROVA_TEST_OPEN_THEN_STAY"),
                           list.path());
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationFilePath(), {});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(standIn.file("xdg-open.started")), kWaitMs);
        if (end == WatchEnd::ProgramIsKilled) {
            program.kill();
        }
        QVERIFY(program.waitForFinished(kWaitMs));
        if (end == WatchEnd::ProgramEnds) {
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 0);
        }
    }
    QVERIFY2(temp.contents().isEmpty(), qPrintable(temp.contents().join(QLatin1Char(' '))));
    QVERIFY(standIn.letGo());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(standIn.file("xdg-open.survived")), kWaitMs);
    QFile kept(standIn.file("xdg-open.kept"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // No more than an opener's words could ever need: at most a mebibyte.
    bool measured = false;
    const qint64 held = kept.readAll().trimmed().toLongLong(&measured);
    QVERIFY(measured);
    QVERIFY2(held <= 1024 * 1024, qPrintable(QString::number(held)));
    QVERIFY2(temp.contents().isEmpty(), qPrintable(temp.contents().join(QLatin1Char(' '))));
}

namespace {

/// A program of its own that asks the desktop to open the list, then ends at once, as View then
/// Exit make of the real program; or stays until it is killed.
int openThen(const QString& list, bool end) {
    QtServices services;
    if (!services.openInEditor(std::filesystem::path(list.toStdU16String()), nullptr,
                               [](const QString&) {})) {
        return 2;
    }
    if (end) {
        QTimer::singleShot(300, [&services] { services.endProgram(); });
    } else {
        // Never the test's to wait for: one that is not killed ends on its own.
        QTimer::singleShot(30000, [] { QCoreApplication::exit(3); });
    }
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (const QString list = qEnvironmentVariable("ZINTROVA_TEST_OPEN_THEN_END"); !list.isEmpty()) {
        return openThen(list, true);
    }
    if (const QString list = qEnvironmentVariable("ZINTROVA_TEST_OPEN_THEN_STAY");
        !list.isEmpty()) {
        return openThen(list, false);
    }
    DesktopOpenerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "desktop_opener_test.moc"
