// The two button commands driven through the window's own buttons and keys, with the dialogs
// answered by FakeServices and the list written to a real temporary folder.
#include "arithmetic/prime_list/prime_list_file.hpp"
#include "tests/support/fake_services.hpp"
#include "tests/support/modal_guard.hpp"
#include "tests/support/window_journal.hpp"
#include "windows/prime_check_window.hpp"

#include <QAction>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gmpxx.h>
#include <iterator>
#include <memory>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <system_error>
#include <thread>

using zintrova::MessageStyle;
using zintrova::PrimeCheckWindow;
using zintrova::test::FakeServices;
using zintrova::test::ModalGuard;
using zintrova::test::WindowJournal;

namespace {

// Each wait ends as soon as what it waits for is there; the limit only has to outlast a loaded
// machine.
constexpr int kWaitMs = 30000;

const QString kTitle = QStringLiteral("Zintrova '95");
const QString kBusyCaption = QStringLiteral("Thinking...please wait.");
const QString kCheckPrompt = QStringLiteral(
    "Which number do you wish to check for primality? (Enter number without commas)");
const QString kGeneratePrompt = QStringLiteral(
    "Generate primes between 2 and what number?  (This may take a while for upper bounds > "
    "10000)  These numbers will be saved to primes.txt.  Note that commas should not be "
    "included in your input.");
const QString kDone = QStringLiteral("Primes successfully generated");
const QString kInvalid = QStringLiteral("Invalid input, pal!");

const QStringList kEnterBusy = {QStringLiteral("caption:Thinking...please wait."),
                                QStringLiteral("hide:cmdGenerate"),
                                QStringLiteral("hide:cmdWilson")};
const QStringList kLeaveBusy = {QStringLiteral("caption:Zintrova '95"),
                                QStringLiteral("show:cmdWilson"),
                                QStringLiteral("show:cmdGenerate")};

// What the user sees of the window: its caption, then the controls it shows, then whether View
// is usable.
const QString kIdle = QStringLiteral("Zintrova '95 | cmdGenerate cmdWilson");
const QString kIdleWithView = kIdle + QStringLiteral(" | View");

const QByteArray kEarlierList = QByteArrayLiteral(" 2 \r\n 3 \r\n 5 \r\n 7 \r\n 11 \r\n 13 \r\n");

// Fits easily on any disk the tests run on; its list's flush waits until the test ends (below),
// so that the writing cannot finish before the test stops it, however fast the machine.
const QString kLongBound = QStringLiteral("1e9");

#ifndef _WIN32
std::atomic<bool> flushReleased = true;

// Stands in for the flush of a list's data while it is written: the writer, which waits once it
// is a few flush steps ahead, holds until the test releases it. Bounded, should that never come.
int FlushOnRelease(int) {
    for (int i = 0; i < 120'000 && !flushReleased.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}
#endif

// A prime of 13,395 digits, whose check runs for many seconds; started while a HeldCheck lives,
// it holds its verdict until it is stopped, so every stop lands mid-way.
QString slowPrime() {
    const mpz_class mersenne = (mpz_class(1) << 44497) - 1;
    return QString::fromStdString(mersenne.get_str());
}

/// The jobs started while this lives hold their results until they are stopped.
class HeldCheck {
  public:
    HeldCheck() { qputenv("ZINTROVA_HOLD_WORK", "1"); }
    ~HeldCheck() { qunsetenv("ZINTROVA_HOLD_WORK"); }
    HeldCheck(const HeldCheck&) = delete;
    HeldCheck& operator=(const HeldCheck&) = delete;
};

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class PrimeCheckWindowCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void checkAnswers_data();
    void checkAnswers();

    void generateWritesTellsThenOffersView_data();
    void generateWritesTellsThenOffersView();
    void refusedBoundKeepsEarlierListAndView_data();
    void refusedBoundKeepsEarlierListAndView();
    void writeFailureIsToldAndWindowStays();
    void noRoomIsToldAndEarlierListKept();
    void tooLargeBoundIsToldAndEarlierListKept_data();
    void tooLargeBoundIsToldAndEarlierListKept();

    void failureMessagesSayOnlyWhatHolds_data();
    void failureMessagesSayOnlyWhatHolds();
    void viewOpensTheListInAFolderNamedNotInUtf8();

    void checkShowsProgressAndStops_data();
    void checkShowsProgressAndStops();
    void busyWindowAnswersAndCancels_data();
    void busyWindowAnswersAndCancels();
    void closingStopsGenerationAndKeepsEarlierList();
    void resultArrivingAfterCloseIsNotTold_data();
    void resultArrivingAfterCloseIsNotTold();
    void everyCommandAnswersAfterAnyEarlierOutcome_data();
    void everyCommandAnswersAfterAnyEarlierOutcome();

  private:
    QWidget* control(const char* name) const;
    QAction* viewItem() const;
    QString state() const;
    QString listPath() const { return folder_->filePath(QStringLiteral("primes.txt")); }
    /// Everything in the folder, hidden files included: a temporary list shows up here.
    QStringList folderEntries() const;
    void showActive();
    void click(const char* name);
    void startLongGeneration();

    QString previousDir_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<ModalGuard> guard_;
    std::unique_ptr<FakeServices> services_;
    QStringList journal_;
    std::unique_ptr<WindowJournal> watcher_;
    std::unique_ptr<PrimeCheckWindow> window_;
    QStringList statesAtMessage_;
};

void PrimeCheckWindowCommandsTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    previousDir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder_->path()));

    guard_ = std::make_unique<ModalGuard>();
    services_ = std::make_unique<FakeServices>();
    journal_.clear();
    services_->journal = &journal_;
    statesAtMessage_.clear();
    services_->onMessage = [this](const FakeServices::Message&) { statesAtMessage_ << state(); };

    window_ = std::make_unique<PrimeCheckWindow>(*services_);
    watcher_ = std::make_unique<WindowJournal>(journal_);
    watcher_->watch(window_.get());
    watcher_->watch(control("cmdGenerate"));
    watcher_->watch(control("cmdWilson"));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    journal_.clear();
}

void PrimeCheckWindowCommandsTest::cleanup() {
    window_.reset();
#ifndef _WIN32
    flushReleased = true;
    zintrova::WaitForListReleases();
    zintrova::PrimeListFile::SetDataFlush(nullptr);
#endif
    watcher_.reset();
    QDir::setCurrent(previousDir_);
    folder_.reset();
    QVERIFY2(guard_->unexpected().isEmpty(), qPrintable(guard_->unexpected().join('\n')));
    guard_.reset();
    services_.reset();
}

QWidget* PrimeCheckWindowCommandsTest::control(const char* name) const {
    return window_->findChild<QWidget*>(QLatin1String(name));
}

QAction* PrimeCheckWindowCommandsTest::viewItem() const {
    return window_->findChild<QAction*>(QStringLiteral("mnuView"));
}

QString PrimeCheckWindowCommandsTest::state() const {
    QStringList shown;
    for (const char* name : {"cmdGenerate", "cmdWilson", "prgWork", "cmdCancel"}) {
        if (control(name)->isVisibleTo(window_.get())) {
            shown << QLatin1String(name);
        }
    }
    QString text = window_->windowTitle() + QStringLiteral(" | ") + shown.join(' ');
    if (viewItem()->isEnabled()) {
        text += QStringLiteral(" | View");
    }
    return text;
}

QStringList PrimeCheckWindowCommandsTest::folderEntries() const {
    return QDir(folder_->path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

void PrimeCheckWindowCommandsTest::showActive() {
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void PrimeCheckWindowCommandsTest::click(const char* name) {
    QWidget* button = control(name);
    QVERIFY(button && button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
}

// Leaves the window busy with a list half written: the progress bar has moved.
void PrimeCheckWindowCommandsTest::startLongGeneration() {
#ifndef _WIN32
    flushReleased = false;
    zintrova::PrimeListFile::SetDataFlush(FlushOnRelease);
#endif
    services_->answers = {kLongBound};
    click("cmdGenerate");
    QCOMPARE(state(), kBusyCaption + QStringLiteral(" | prgWork cmdCancel"));
    auto* progress = window_->findChild<QProgressBar*>(QStringLiteral("prgWork"));
    QTRY_VERIFY_WITH_TIMEOUT(progress->value() > 0, kWaitMs);
    QVERIFY(progress->value() < progress->maximum());
}

void PrimeCheckWindowCommandsTest::checkAnswers_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<MessageStyle>("style");
    QTest::addColumn<QStringList>("calls");

    const QStringList asked = {QStringLiteral("askText")};
    const QStringList told = {QStringLiteral("showMessage")};
    const QStringList beepThenTold = {QStringLiteral("soundBeep"), QStringLiteral("showMessage")};
    const QStringList worked = asked + kEnterBusy + kLeaveBusy;
    const auto prime = [](const QString& typed) { return typed + QStringLiteral(" is prime!"); };
    const auto notPrime = [](const QString& typed) {
        return typed + QStringLiteral(" is NOT prime.");
    };
    const auto row = [](const QString& typed) -> QTestData& {
        return QTest::newRow(qPrintable(typed)) << typed;
    };

    row("17") << prime("17") << MessageStyle::Exclamation << worked + beepThenTold;
    row(" 17") << prime(" 17") << MessageStyle::Exclamation << worked + beepThenTold;
    row("2305843009213693951") << prime("2305843009213693951") << MessageStyle::Exclamation
                               << worked + beepThenTold;
    row("91") << notPrime("91") << MessageStyle::Plain << worked + told;
    // A fraction is never prime, and the number just above 2^53 is judged exactly, not as the
    // double it rounds to.
    row("7.5") << notPrime("7.5") << MessageStyle::Plain << worked + told;
    row("9007199254740993") << notPrime("9007199254740993") << MessageStyle::Plain << worked + told;
    // Below 2 the window never looks busy.
    row("1") << notPrime("1") << MessageStyle::Plain << asked + told;
    row("0") << notPrime("0") << MessageStyle::Plain << asked + told;
    row("-7") << notPrime("-7") << MessageStyle::Plain << asked + told;

    row("1,009") << QStringLiteral("I said NOT to use commas!  Is that asking too much?")
                 << MessageStyle::Plain << asked + told;
    row("12abc") << kInvalid << MessageStyle::Exclamation << asked + told;
    row(" ") << kInvalid << MessageStyle::Exclamation << asked + told;
    // Cancel, or OK on an empty field.
    row("") << QString() << MessageStyle::Plain << asked;

    // Up to 200 characters a text is shown whole; a longer one by its ends and its length. A
    // whole number ending in a zero is judged at any length.
    const QString longest = QString(199, QLatin1Char('3')) + QLatin1Char('0');
    QTest::newRow("200 characters")
        << longest << notPrime(longest) << MessageStyle::Plain << worked + told;
    const QString shortened = QStringLiteral("1234567890") + QString(181, QLatin1Char('5')) +
                              QStringLiteral("1234567890");
    QTest::newRow("201 characters")
        << shortened << notPrime(QStringLiteral("1234567890\u20261234567890 (201 characters)"))
        << MessageStyle::Plain << worked + told;
    const QString megabyte = QStringLiteral("1234567890").repeated(100000);
    QTest::newRow("a pasted megabyte")
        << megabyte << notPrime(QStringLiteral("1234567890\u20261234567890 (1,000,000 characters)"))
        << MessageStyle::Plain << worked + told;
    const QString blanks = QString(500000, QLatin1Char(' ')) + QStringLiteral("13") +
                           QString(499998, QLatin1Char(' '));
    const QString tenBlanks(10, QLatin1Char(' '));
    QTest::newRow("13 amid a megabyte of blanks")
        << blanks
        << prime(tenBlanks + QChar(0x2026) + tenBlanks + QStringLiteral(" (1,000,000 characters)"))
        << MessageStyle::Exclamation << worked + beepThenTold;
    QTest::newRow("a carriage return before a prime")
        << QStringLiteral("\r\n 13 ") << prime(QStringLiteral("\r\n 13 "))
        << MessageStyle::Exclamation << worked + beepThenTold;

    // One digit over the cap, and not ending in a zero, which would make it plainly not prime.
    const QString tooLong = QString(zintrova::kMaxCheckDigits, QLatin1Char('1')) + QLatin1Char('7');
    QTest::newRow("one digit over the cap")
        << tooLong
        << QStringLiteral("That number is too long to check.  Please enter a number of at most "
                          "%1 digits.")
               .arg(zintrova::kMaxCheckDigits)
        << MessageStyle::Exclamation << worked + told;
}

void PrimeCheckWindowCommandsTest::checkAnswers() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(MessageStyle, style);
    QFETCH(QStringList, calls);
    services_->answers = {typed};

    click("cmdWilson");
    QTRY_COMPARE_WITH_TIMEOUT(state(), kIdle, kWaitMs);
    // A result still on its way would land here.
    QTest::qWait(20);

    QCOMPARE(services_->prompts, QStringList({kCheckPrompt}));
    QCOMPARE(journal_, calls);
    if (message.isNull()) {
        QVERIFY(services_->messages.isEmpty());
        return;
    }
    QCOMPARE(services_->messages.size(), 1);
    const FakeServices::Message& shown = services_->messages[0];
    QCOMPARE(shown.text, message);
    QCOMPARE(shown.style, style);
    QCOMPARE(shown.parent.data(), window_.get());
    // The verdict comes only once the window is idle again.
    QCOMPARE(statesAtMessage_, QStringList({kIdle}));
}

void PrimeCheckWindowCommandsTest::generateWritesTellsThenOffersView_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("list");
    QTest::newRow("10") << "10" << QByteArray(" 2 \r\n 3 \r\n 5 \r\n 7 \r\n");
    QTest::newRow("3") << "3" << QByteArray(" 2 \r\n");
    // Only the leading number counts as the bound.
    QTest::newRow("12 and letters")
        << "12abc" << QByteArray(" 2 \r\n 3 \r\n 5 \r\n 7 \r\n 11 \r\n");
}

void PrimeCheckWindowCommandsTest::generateWritesTellsThenOffersView() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, list);
    QVERIFY(writeFile(listPath(), kEarlierList));
    services_->answers = {typed};

    click("cmdGenerate");
    QTRY_COMPARE_WITH_TIMEOUT(state(), kIdleWithView, kWaitMs);
    QTest::qWait(20);

    QCOMPARE(services_->prompts, QStringList({kGeneratePrompt}));
    QCOMPARE(services_->messages.size(), 1);
    QCOMPARE(services_->messages[0].text, kDone);
    QCOMPARE(services_->messages[0].style, MessageStyle::Plain);
    // The caption is back while the message is up; the buttons and View come after it.
    QCOMPARE(statesAtMessage_, QStringList({kTitle + QStringLiteral(" | ")}));
    QCOMPARE(journal_, QStringList({"askText"}) + kEnterBusy +
                           QStringList({"caption:Zintrova '95", "showMessage", "show:cmdWilson",
                                        "show:cmdGenerate"}));

    QCOMPARE(readFile(listPath()), list);
    QCOMPARE(folderEntries(), QStringList({"primes.txt"}));
    QCOMPARE(window_->listPath(),
             QDir::toNativeSeparators(QDir(folder_->path()).absoluteFilePath("primes.txt")));
    QVERIFY(QFileInfo(window_->listPath()).isAbsolute());
}

void PrimeCheckWindowCommandsTest::refusedBoundKeepsEarlierListAndView_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("viewBefore");

    const QString comma = QStringLiteral("Look...am I asking too much when I request that you not "
                                         "use commas?  Let me repeat: do NOT use commas in your "
                                         "input!");
    QTest::newRow("cancel, View usable") << "" << QString() << true;
    QTest::newRow("cancel, View greyed") << "" << QString() << false;
    QTest::newRow("comma") << "1,000" << comma << true;
    QTest::newRow("2") << "2" << kInvalid << true;
    QTest::newRow("2.5") << "2.5" << kInvalid << false;
    QTest::newRow("letters") << "abc" << kInvalid << true;
}

void PrimeCheckWindowCommandsTest::refusedBoundKeepsEarlierListAndView() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(bool, viewBefore);
    QVERIFY(writeFile(listPath(), kEarlierList));
    // View points at a list elsewhere, so any change to it shows.
    QTemporaryDir elsewhere;
    const QString earlierView = elsewhere.filePath(QStringLiteral("primes.txt"));
    if (viewBefore) {
        window_->setListPath(earlierView);
    }
    const QString before = state();
    services_->answers = {typed};

    click("cmdGenerate");
    QTest::qWait(50);

    QCOMPARE(services_->prompts, QStringList({kGeneratePrompt}));
    QCOMPARE(state(), before);
    QCOMPARE(window_->listPath(), viewBefore ? earlierView : QString());
    QCOMPARE(readFile(listPath()), kEarlierList);
    QCOMPARE(folderEntries(), QStringList({"primes.txt"}));
    if (message.isNull()) {
        QCOMPARE(journal_, QStringList({"askText"}));
        return;
    }
    QCOMPARE(journal_, QStringList({"askText", "showMessage"}));
    QCOMPARE(services_->messages[0].text, message);
    QCOMPARE(services_->messages[0].style, MessageStyle::Exclamation);
}

void PrimeCheckWindowCommandsTest::writeFailureIsToldAndWindowStays() {
    // A folder where the list belongs: the list can be written beside it but never put in place.
    QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("primes.txt")));
    QTemporaryDir elsewhere;
    const QString earlierView = elsewhere.filePath(QStringLiteral("primes.txt"));
    window_->setListPath(earlierView);
    services_->answers = {QStringLiteral("10")};

    click("cmdGenerate");
    QTRY_COMPARE_WITH_TIMEOUT(services_->messages.size(), 1, kWaitMs);
    QTest::qWait(20);

    const FakeServices::Message& shown = services_->messages[0];
    QCOMPARE(shown.style, MessageStyle::Exclamation);
    const QString reason = QString::fromStdString(std::generic_category().message(EISDIR));
    QVERIFY2(shown.text.contains(reason), qPrintable(shown.text));
    QCOMPARE(statesAtMessage_, QStringList({kIdleWithView}));
    QCOMPARE(state(), kIdleWithView);
    QCOMPARE(window_->listPath(), earlierView);
    QCOMPARE(services_->endRequests, 0);
    QVERIFY(QFileInfo(listPath()).isDir());
    QCOMPARE(folderEntries(), QStringList({"primes.txt"}));

    // The window goes on working: once the way is clear the same command succeeds.
    QVERIFY(QDir(folder_->path()).rmdir(QStringLiteral("primes.txt")));
    services_->answers = {QStringLiteral("4")};
    click("cmdGenerate");
    QTRY_COMPARE_WITH_TIMEOUT(services_->messages.size(), 2, kWaitMs);
    QCOMPARE(services_->messages[1].text, kDone);
    QTRY_COMPARE_WITH_TIMEOUT(
        window_->listPath(),
        QDir::toNativeSeparators(QDir(folder_->path()).absoluteFilePath("primes.txt")), kWaitMs);
    QCOMPARE(readFile(listPath()), QByteArray(" 2 \r\n 3 \r\n"));
}

void PrimeCheckWindowCommandsTest::noRoomIsToldAndEarlierListKept() {
    QVERIFY(writeFile(listPath(), kEarlierList));
    services_->answers = {QStringLiteral("1e300")};

    click("cmdGenerate");
    QTRY_COMPARE_WITH_TIMEOUT(services_->messages.size(), 1, kWaitMs);
    QTest::qWait(20);

    const FakeServices::Message& shown = services_->messages[0];
    QCOMPARE(shown.style, MessageStyle::Exclamation);
    QVERIFY2(shown.text.contains(QStringLiteral("would not fit")), qPrintable(shown.text));
    // The system's free space is named, whatever it is.
    QVERIFY2(shown.text.contains(QStringLiteral(" is free")), qPrintable(shown.text));
    QCOMPARE(statesAtMessage_, QStringList({kIdle}));
    QCOMPARE(state(), kIdle);
    QCOMPARE(readFile(listPath()), kEarlierList);
    QCOMPARE(folderEntries(), QStringList({"primes.txt"}));
}

void PrimeCheckWindowCommandsTest::tooLargeBoundIsToldAndEarlierListKept_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("1e309") << QStringLiteral("1e309");
    QTest::newRow("a million digits") << QString(1000000, QLatin1Char('9'));
}

void PrimeCheckWindowCommandsTest::tooLargeBoundIsToldAndEarlierListKept() {
    QFETCH(QString, typed);
    QVERIFY(writeFile(listPath(), kEarlierList));
    services_->answers = {typed};

    click("cmdGenerate");
    QTRY_COMPARE_WITH_TIMEOUT(services_->messages.size(), 1, kWaitMs);

    const FakeServices::Message& shown = services_->messages[0];
    QCOMPARE(shown.text, QStringLiteral("The prime list could not be written.  The earlier list "
                                        "is kept.\n\nThe bound is too large: no disk could hold "
                                        "the primes below it."));
    QCOMPARE(shown.style, MessageStyle::Exclamation);
    QCOMPARE(statesAtMessage_, QStringList({kIdle}));
    QCOMPARE(readFile(listPath()), kEarlierList);
    QCOMPARE(folderEntries(), QStringList({"primes.txt"}));
}

// How a generation is made to end as each row needs.
enum class Failure { NoRoom, FileSizeLimit, FolderInTheListsPlace, FolderFlushAfterRename };

void PrimeCheckWindowCommandsTest::failureMessagesSayOnlyWhatHolds_data() {
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("earlierList");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("viewOffered");

    const QString noRoom = QStringLiteral("The prime list was not written: it would not fit on "
                                          "the disk.");
    const QString failed = QStringLiteral("The prime list could not be written.");
    const QString kept = QStringLiteral("  The earlier list is kept.");
    QTest::newRow("no room, earlier list")
        << Failure::NoRoom << true << noRoom + kept + QStringLiteral("\n\nThe list needs up to")
        << false;
    QTest::newRow("no room, no earlier list")
        << Failure::NoRoom << false << noRoom + QStringLiteral("\n\nThe list needs up to") << false;
#ifndef _WIN32 // a file size limit is a POSIX thing
    QTest::newRow("file size limit, earlier list")
        << Failure::FileSizeLimit << true << failed + kept + QStringLiteral("\n\nFile too large")
        << false;
    QTest::newRow("file size limit, no earlier list")
        << Failure::FileSizeLimit << false << failed + QStringLiteral("\n\nFile too large")
        << false;
#endif
    QTest::newRow("folder in the list's place")
        << Failure::FolderInTheListsPlace << false
        << failed + QStringLiteral("\n\n") +
               QString::fromStdString(std::generic_category().message(EISDIR))
        << false;
#ifndef _WIN32 // Windows has no folder flush
    QTest::newRow("folder flush after the rename")
        << Failure::FolderFlushAfterRename << true
        << QStringLiteral("The prime list was written, but the system could not confirm that "
                          "its new name is safe on the disk.\n\n") +
               QString::fromStdString(std::generic_category().message(EIO))
        << true;
#endif
}

// The message starts with the expected text; NoRoom's figures follow it.
void PrimeCheckWindowCommandsTest::failureMessagesSayOnlyWhatHolds() {
    QFETCH(Failure, failure);
    QFETCH(bool, earlierList);
    QFETCH(QString, message);
    QFETCH(bool, viewOffered);
    if (earlierList) {
        QVERIFY(writeFile(listPath(), kEarlierList));
    }
    QString bound = QStringLiteral("1e7");
#ifndef _WIN32
    rlimit previousLimit{};
#endif
    switch (failure) {
    case Failure::NoRoom:
        bound = QStringLiteral("1e300");
        break;
    case Failure::FileSizeLimit: {
#ifndef _WIN32
        // The list of 1e7 is some 6 MB; the limit stops it a sixth of the way, as a user's
        // limit would, and the window must live on to say so.
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
        const rlimit limit{1u << 20, previousLimit.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
#endif
        break;
    }
    case Failure::FolderInTheListsPlace:
        QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("primes.txt")));
        break;
    case Failure::FolderFlushAfterRename:
#ifndef _WIN32
        zintrova::PrimeListFile::SetFolderFlush([](int) {
            errno = EIO;
            return -1;
        });
#endif
        break;
    }
    services_->answers = {bound};

    click("cmdGenerate");
    QTRY_COMPARE_WITH_TIMEOUT(services_->messages.size(), 1, kWaitMs);
#ifndef _WIN32
    if (failure == Failure::FileSizeLimit) {
        ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    }
    zintrova::PrimeListFile::SetFolderFlush(nullptr);
#endif
    QTest::qWait(20);

    const FakeServices::Message& shown = services_->messages[0];
    QCOMPARE(shown.style, MessageStyle::Exclamation);
    QVERIFY2(shown.text.startsWith(message), qPrintable(shown.text));
    QCOMPARE(viewItem()->isEnabled(), viewOffered);
    QCOMPARE(state(), viewOffered ? kIdleWithView : kIdle);
    if (failure == Failure::FolderFlushAfterRename) {
        QCOMPARE(readFile(listPath()).left(10), QByteArray(" 2 \r\n 3 \r\n"));
        QCOMPARE(window_->listPath(),
                 QDir::toNativeSeparators(QDir(folder_->path()).absoluteFilePath("primes.txt")));
    } else if (earlierList) {
        QCOMPARE(readFile(listPath()), kEarlierList);
    } else if (failure != Failure::FolderInTheListsPlace) {
        QVERIFY(!QFileInfo::exists(listPath()));
    }
}

// The working folder is taken by its own bytes, and View opens the very file written there.
void PrimeCheckWindowCommandsTest::viewOpensTheListInAFolderNamedNotInUtf8() {
#ifdef _WIN32
    QSKIP("Windows names are UTF-16 throughout");
#endif
    const std::filesystem::path folder =
        std::filesystem::path(folder_->path().toStdU16String()) / std::string("\xff\xfe");
    std::filesystem::create_directory(folder);
    std::filesystem::current_path(folder);
    services_->answers = {QStringLiteral("10")};

    click("cmdGenerate");
    QTRY_COMPARE_WITH_TIMEOUT(state(), kIdleWithView, kWaitMs);
    QCOMPARE(services_->messages.size(), 1);
    QCOMPARE(services_->messages[0].text, kDone);
    viewItem()->trigger();

    QCOMPARE(services_->openedFiles.size(), std::size_t{1});
    const std::filesystem::path opened = services_->openedFiles[0];
    std::ifstream in(opened, std::ios::binary);
    const std::string list{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::current_path(previousDir_.toStdU16String());
    // Qt's own removal of the temporary folder goes by decoded names, which miss this one.
    std::filesystem::remove_all(folder);
    QVERIFY(opened == folder / "primes.txt");
    QCOMPARE(list, std::string(" 2 \r\n 3 \r\n 5 \r\n 7 \r\n"));
}

enum class Stop { CancelButton, Esc, EscAtOnce, Close };

void PrimeCheckWindowCommandsTest::checkShowsProgressAndStops_data() {
    QTest::addColumn<Stop>("stop");
    QTest::newRow("Cancel") << Stop::CancelButton;
    QTest::newRow("Esc") << Stop::Esc;
    QTest::newRow("Esc before Cancel shows") << Stop::EscAtOnce;
    QTest::newRow("closing the window") << Stop::Close;
}

void PrimeCheckWindowCommandsTest::checkShowsProgressAndStops() {
    QFETCH(Stop, stop);
    services_->answers = {slowPrime()};
    showActive();
    {
        const HeldCheck held;
        click("cmdWilson");
    }

    // Busy at once; the bar and Cancel come only if the check is still running a moment later.
    QCOMPARE(state(), kBusyCaption + QStringLiteral(" | "));
    if (stop == Stop::EscAtOnce) {
        QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(state(), kBusyCaption + QStringLiteral(" | prgWork cmdCancel"),
                                  kWaitMs);
        auto* progress = window_->findChild<QProgressBar*>(QStringLiteral("prgWork"));
        QTRY_VERIFY_WITH_TIMEOUT(progress->value() > 0, kWaitMs);
        if (stop == Stop::CancelButton) {
            click("cmdCancel");
        } else if (stop == Stop::Esc) {
            QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
        } else {
            // Closing waits for the check to stop, as the program's end does after Exit.
            QVERIFY(window_->close());
        }
    }
    if (stop != Stop::Close) {
        // Far sooner than the check itself would take.
        QTRY_COMPARE_WITH_TIMEOUT(state(), kIdle, kWaitMs);
    } else {
        // The stopped check's result has come back once the caption is the title again.
        QTRY_COMPARE_WITH_TIMEOUT(window_->windowTitle(), kTitle, kWaitMs);
    }
    QTest::qWait(50);

    QVERIFY2(services_->messages.isEmpty(), qPrintable(services_->messages.value(0).text));
    QCOMPARE(services_->beeps, 0);
}

void PrimeCheckWindowCommandsTest::busyWindowAnswersAndCancels_data() {
    QTest::addColumn<bool>("byEsc");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Esc") << true;
}

void PrimeCheckWindowCommandsTest::busyWindowAnswersAndCancels() {
    QFETCH(bool, byEsc);
    QVERIFY(writeFile(listPath(), kEarlierList));
    showActive();
    startLongGeneration();
    if (QTest::currentTestFailed()) {
        return;
    }
    const int callsBefore = journal_.size();

    // The menu answers while the list is written.
    QSignalSpy about(window_.get(), &PrimeCheckWindow::aboutRequested);
    window_->findChild<QAction*>(QStringLiteral("mnuAbout"))->trigger();
    QCOMPARE(about.count(), 1);
    // No second command starts meanwhile.
    QTest::keyClick(window_->windowHandle(), Qt::Key_C, Qt::AltModifier);
    QTest::keyClick(window_->windowHandle(), Qt::Key_G, Qt::AltModifier);
    QTest::qWait(50);
    QCOMPARE(services_->prompts.size(), 1);
    QCOMPARE(journal_.size(), callsBefore);

    if (byEsc) {
        QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
    } else {
        click("cmdCancel");
    }
    QTRY_COMPARE_WITH_TIMEOUT(state(), kIdle, kWaitMs);
    QTest::qWait(20);

    QVERIFY(services_->messages.isEmpty());
    QCOMPARE(readFile(listPath()), kEarlierList);
    QCOMPARE(folderEntries(), QStringList({"primes.txt"}));
    QVERIFY(window_->listPath().isEmpty());
    QCOMPARE(journal_, QStringList({"askText"}) + kEnterBusy + kLeaveBusy);
}

void PrimeCheckWindowCommandsTest::closingStopsGenerationAndKeepsEarlierList() {
    QVERIFY(writeFile(listPath(), kEarlierList));
    startLongGeneration();
    if (QTest::currentTestFailed()) {
        return;
    }

    QVERIFY(window_->close());
    // Closing waited for the work: nothing of the new list is left.
    QCOMPARE(folderEntries(), QStringList({"primes.txt"}));
    QCOMPARE(readFile(listPath()), kEarlierList);
    // The stopped generation's result has come back once the caption is the title again.
    QTRY_COMPARE_WITH_TIMEOUT(window_->windowTitle(), kTitle, kWaitMs);
    QTest::qWait(50);
    QVERIFY(services_->messages.isEmpty());
    QVERIFY(window_->listPath().isEmpty());
}

void PrimeCheckWindowCommandsTest::resultArrivingAfterCloseIsNotTold_data() {
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("typed");
    QTest::newRow("check") << QByteArray("cmdWilson") << "17";
    QTest::newRow("generate") << QByteArray("cmdGenerate") << "10";
}

// The work is done but its result has not reached the window when the user closes it.
void PrimeCheckWindowCommandsTest::resultArrivingAfterCloseIsNotTold() {
    QFETCH(QByteArray, button);
    QFETCH(QString, typed);
    services_->answers = {typed};
    click(button.constData());
    // Wait without running the event loop, so the result stays queued: the list is complete once
    // it has its name.
    QDeadlineTimer deadline(kWaitMs);
    while (button == "cmdGenerate" && !QFileInfo::exists(listPath()) && !deadline.hasExpired()) {
        QTest::qSleep(5);
    }

    QVERIFY(window_->close());
    // The result has come back once the caption is the title again.
    QTRY_COMPARE_WITH_TIMEOUT(window_->windowTitle(), kTitle, kWaitMs);

    QVERIFY2(services_->messages.isEmpty(), qPrintable(services_->messages.value(0).text));
    QCOMPARE(services_->beeps, 0);
    QVERIFY(!viewItem()->isEnabled());
}

// What the user did just before the command under test.
enum class Before {
    Nothing,
    CheckCancelled,
    CheckStoppedByEsc,
    GenerationCancelled,
    PromptCancelled,
    ListFailed,
    BoundRefused,
    CheckRefused,
    TooLongToCheck,
};

void PrimeCheckWindowCommandsTest::everyCommandAnswersAfterAnyEarlierOutcome_data() {
    QTest::addColumn<Before>("before");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<MessageStyle>("style");

    const QList<std::pair<const char*, Before>> befores = {
        {"nothing", Before::Nothing},
        {"a cancelled check", Before::CheckCancelled},
        {"a check stopped by Esc", Before::CheckStoppedByEsc},
        {"a cancelled generation", Before::GenerationCancelled},
        {"a cancelled prompt", Before::PromptCancelled},
        {"a list that failed", Before::ListFailed},
        {"a refused bound", Before::BoundRefused},
        {"a refused check", Before::CheckRefused},
        {"a number too long to check", Before::TooLongToCheck},
    };
    struct Next {
        const char* button;
        const char* typed;
        QString message;
        MessageStyle style;
    };
    const QList<Next> nexts = {
        // Below 2: answered at once, without the window ever looking busy.
        {"cmdWilson", "1", QStringLiteral("1 is NOT prime."), MessageStyle::Plain},
        {"cmdWilson", "-5", QStringLiteral("-5 is NOT prime."), MessageStyle::Plain},
        {"cmdWilson", "1.5", QStringLiteral("1.5 is NOT prime."), MessageStyle::Plain},
        {"cmdWilson", "17", QStringLiteral("17 is prime!"), MessageStyle::Exclamation},
        {"cmdWilson", "abc", kInvalid, MessageStyle::Exclamation},
        {"cmdGenerate", "10", kDone, MessageStyle::Plain},
        {"cmdGenerate", "2", kInvalid, MessageStyle::Exclamation},
    };
    for (const auto& [name, before] : befores) {
        for (const Next& next : nexts) {
            const char* command = QByteArray(next.button) == "cmdWilson" ? "check" : "generate";
            QTest::addRow("%s, then %s %s", name, command, next.typed)
                << before << QByteArray(next.button) << QString::fromLatin1(next.typed)
                << next.message << next.style;
        }
    }
}

// Whatever ended the command before, the next one ends in its own message.
void PrimeCheckWindowCommandsTest::everyCommandAnswersAfterAnyEarlierOutcome() {
    QFETCH(Before, before);
    QFETCH(QByteArray, button);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(MessageStyle, style);
    showActive();

    switch (before) {
    case Before::Nothing:
        break;
    case Before::CheckCancelled:
    case Before::CheckStoppedByEsc:
        services_->answers = {slowPrime()};
        {
            const HeldCheck held;
            click("cmdWilson");
        }
        if (before == Before::CheckStoppedByEsc) {
            QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(control("cmdCancel")->isVisible(), kWaitMs);
            click("cmdCancel");
        }
        break;
    case Before::GenerationCancelled:
        startLongGeneration();
        click("cmdCancel");
        break;
    case Before::PromptCancelled:
        services_->answers = {QString()};
        click("cmdWilson");
        break;
    case Before::ListFailed:
        QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("primes.txt")));
        services_->answers = {QStringLiteral("10")};
        click("cmdGenerate");
        QTRY_COMPARE_WITH_TIMEOUT(services_->messages.size(), 1, kWaitMs);
        QVERIFY(QDir(folder_->path()).rmdir(QStringLiteral("primes.txt")));
        break;
    case Before::BoundRefused:
        services_->answers = {QStringLiteral("1,000")};
        click("cmdGenerate");
        break;
    case Before::CheckRefused:
        services_->answers = {QStringLiteral("1,009")};
        click("cmdWilson");
        break;
    case Before::TooLongToCheck:
        services_->answers = {QString(zintrova::kMaxCheckDigits, QLatin1Char('1')) +
                              QLatin1Char('7')};
        click("cmdWilson");
        QTRY_COMPARE_WITH_TIMEOUT(services_->messages.size(), 1, kWaitMs);
        break;
    }
    QTRY_COMPARE_WITH_TIMEOUT(state().section(QStringLiteral(" | "), 0, 1), kIdle, kWaitMs);
    // A result still on its way would land here.
    QTest::qWait(20);
    services_->messages.clear();
    services_->beeps = 0;

    services_->answers = {typed};
    click(button.constData());
    QTRY_COMPARE_WITH_TIMEOUT(services_->messages.size(), 1, kWaitMs);
    QTest::qWait(20);

    QCOMPARE(services_->messages.size(), 1);
    QCOMPARE(services_->messages[0].text, message);
    QCOMPARE(services_->messages[0].style, style);
    QCOMPARE(services_->beeps, style == MessageStyle::Exclamation && message != kInvalid ? 1 : 0);
    QTRY_COMPARE_WITH_TIMEOUT(state().section(QStringLiteral(" | "), 0, 1), kIdle, kWaitMs);
}

QTEST_MAIN(PrimeCheckWindowCommandsTest)
#include "prime_check_window_commands_test.moc"
