#include "tests/support/fake_services.hpp"
#include "tests/support/modal_guard.hpp"
#include "windows/credit_window.hpp"
#include "windows/prime_check_window.hpp"
#include "windows/program.hpp"
#include "windows/qt_services.hpp"

#include <QAction>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

using zintrova::CreditWindow;
using zintrova::PrimeCheckWindow;
using zintrova::Program;
using zintrova::QtServices;
using zintrova::test::FakeServices;
using zintrova::test::ModalGuard;

namespace {

/// Writes down, in order, when a top-level window is shown, hidden or closed, and when the
/// application sees its last window go: "show:<objectName>", "hide:...", "close:...",
/// "lastWindowClosed".
class TopLevelJournal : public QObject {
  public:
    QStringList entries;

    TopLevelJournal() {
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::lastWindowClosed, this,
                [this] { entries << QStringLiteral("lastWindowClosed"); });
    }
    ~TopLevelJournal() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow()) {
            return false;
        }
        // The window system's own show and hide events echo ours; only the program's count.
        const char* what = event->type() == QEvent::Show    ? "show:"
                           : event->type() == QEvent::Hide  ? "hide:"
                           : event->type() == QEvent::Close ? "close:"
                                                            : nullptr;
        if (what && !event->spontaneous()) {
            entries << QLatin1String(what) + widget->objectName();
        }
        return false;
    }
};

/// Runs the steps inside the application's own event loop, each in a later turn of it, and
/// gives what exec() returned: 0 when the program ended by itself, 98 when it was still running
/// long after the last step.
int runInEventLoop(const std::vector<std::function<void()>>& steps) {
    std::size_t next = 0;
    QTimer stepper;
    stepper.setInterval(0);
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        if (next < steps.size()) {
            steps[next++]();
        } else {
            stepper.stop();
        }
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(98); });
    stepper.start();
    // Only a stuck program waits this out, so it may be generous for a loaded machine.
    watchdog.start(30000);
    return QApplication::exec();
}

QAction* menuItem(PrimeCheckWindow* window, const char* name) {
    return window->findChild<QAction*>(QLatin1String(name));
}

void pressOk(CreditWindow* credits) {
    credits->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
}

int visibleCreditWindows() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        count += qobject_cast<CreditWindow*>(widget) && widget->isVisible() ? 1 : 0;
    }
    return count;
}

void finishClosedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void loadingGivesTheLoadedMainWindow();
    void showMainWindowBringsItForward();
    void aboutTwiceGivesOneCreditsWindow();
    void okReturnsToTheOpenMainWindowAsItWas();
    void okAfterTheMainWindowClosedLoadsAFreshOne();
    void windowsComeBackWhateverTheirState_data();
    void windowsComeBackWhateverTheirState();
    void closingCreditsLeavesTheMainWindowAlone();
    void theProgramTakesItsWindowsWithIt();
    void closingTheMainWindowEndsTheProgram();
    void theCreditsWindowKeepsTheProgramAlive();
    void closingTheLastWindowEndsTheProgram();
    void exitEndsTheProgramWithTheWindowsOpen();

  private:
    void showActive(QWidget* window);

    std::unique_ptr<ModalGuard> guard_;
    std::unique_ptr<FakeServices> services_;
    std::unique_ptr<Program> program_;
};

void ProgramTest::init() {
    guard_ = std::make_unique<ModalGuard>();
    services_ = std::make_unique<FakeServices>();
    program_ = std::make_unique<Program>(*services_);
}

void ProgramTest::cleanup() {
    program_.reset();
    finishClosedWindows();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    QVERIFY2(guard_->unexpected().isEmpty(), qPrintable(guard_->unexpected().join('\n')));
    guard_.reset();
}

void ProgramTest::showActive(QWidget* window) {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void ProgramTest::loadingGivesTheLoadedMainWindow() {
    QVERIFY(!program_->mainWindow());
    PrimeCheckWindow* first = program_->loadMainWindow();
    QVERIFY(first);
    QCOMPARE(program_->loadMainWindow(), first);
    QCOMPARE(program_->mainWindow(), first);
    // Loading is not showing.
    QVERIFY(!first->isVisible());
}

void ProgramTest::showMainWindowBringsItForward() {
    program_->showMainWindow();
    PrimeCheckWindow* window = program_->mainWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdWilson"));
}

void ProgramTest::aboutTwiceGivesOneCreditsWindow() {
    program_->showMainWindow();
    PrimeCheckWindow* window = program_->mainWindow();
    showActive(window);

    menuItem(window, "mnuAbout")->trigger();
    QPointer<CreditWindow> credits = program_->creditWindow();
    QVERIFY(credits);
    QVERIFY(QTest::qWaitForWindowActive(credits));

    // Back to the main window, and About again brings the same credits window forward.
    showActive(window);
    menuItem(window, "mnuAbout")->trigger();
    QCOMPARE(program_->creditWindow(), credits.data());
    QCOMPARE(visibleCreditWindows(), 1);
    QVERIFY(QTest::qWaitForWindowActive(credits));
    // The main window stays open beside it.
    QVERIFY(window->isVisible());
}

void ProgramTest::okReturnsToTheOpenMainWindowAsItWas() {
    program_->showMainWindow();
    QPointer<PrimeCheckWindow> window = program_->mainWindow();
    const QString list = QDir::temp().absoluteFilePath(QStringLiteral("primes.txt"));
    window->setListPath(list);
    program_->showCredits();
    QPointer<CreditWindow> credits = program_->creditWindow();
    QVERIFY(QTest::qWaitForWindowActive(credits));

    TopLevelJournal journal;
    pressOk(credits);

    QCOMPARE(journal.entries, QStringList({"hide:frmCredit", "close:frmCredit"}));
    QVERIFY(!program_->creditWindow());
    finishClosedWindows();
    QVERIFY(!credits);
    QCOMPARE(program_->mainWindow(), window.data());
    QVERIFY(menuItem(window, "mnuView")->isEnabled());
    QCOMPARE(window->listPath(), list);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void ProgramTest::windowsComeBackWhateverTheirState_data() {
    QTest::addColumn<int>("mainState");
    QTest::addColumn<bool>("mainHidden");
    QTest::newRow("main window minimised") << int(Qt::WindowMinimized) << false;
    QTest::newRow("main window maximised") << int(Qt::WindowMaximized) << false;
    QTest::newRow("main window hidden") << int(Qt::WindowNoState) << true;
}

void ProgramTest::windowsComeBackWhateverTheirState() {
    QFETCH(int, mainState);
    QFETCH(bool, mainHidden);
    const auto unusual = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    program_->showMainWindow();
    QPointer<PrimeCheckWindow> window = program_->mainWindow();
    program_->showCredits();
    QPointer<CreditWindow> credits = program_->creditWindow();
    QVERIFY(QTest::qWaitForWindowActive(credits));

    // About brings the one credits window back from the task bar.
    credits->showMinimized();
    QVERIFY(credits->isMinimized());
    showActive(window);
    menuItem(window, "mnuAbout")->trigger();
    QCOMPARE(program_->creditWindow(), credits.data());
    QCOMPARE(visibleCreditWindows(), 1);
    QVERIFY(!(credits->windowState() & unusual));
    QVERIFY(QTest::qWaitForWindowActive(credits));

    // OK brings the main window back normal, whatever became of it meanwhile.
    window->setWindowState(Qt::WindowState(mainState));
    window->setVisible(!mainHidden);
    pressOk(credits);
    QCOMPARE(program_->mainWindow(), window.data());
    QVERIFY(window->isVisible());
    QVERIFY(!(window->windowState() & unusual));
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void ProgramTest::okAfterTheMainWindowClosedLoadsAFreshOne() {
    program_->showMainWindow();
    QPointer<PrimeCheckWindow> closed = program_->mainWindow();
    closed->setListPath(QDir::temp().absoluteFilePath(QStringLiteral("primes.txt")));
    closed->enterBusy();
    program_->showCredits();
    QPointer<CreditWindow> credits = program_->creditWindow();

    QVERIFY(closed->close());
    QVERIFY(!program_->mainWindow());
    finishClosedWindows();
    QVERIFY(!closed);
    QVERIFY(credits && credits->isVisible());

    TopLevelJournal journal;
    pressOk(credits);

    // Hidden, unloaded, then a main window loaded and shown.
    QCOMPARE(journal.entries,
             QStringList({"hide:frmCredit", "close:frmCredit", "show:frmPrimeCheck"}));
    PrimeCheckWindow* fresh = program_->mainWindow();
    QVERIFY(fresh);
    QVERIFY(QTest::qWaitForWindowActive(fresh));
    QCOMPARE(fresh->windowTitle(), QStringLiteral("Zintrova '95"));
    QVERIFY(fresh->findChild<QPushButton*>(QStringLiteral("cmdGenerate"))->isVisible());
    QVERIFY(fresh->findChild<QPushButton*>(QStringLiteral("cmdWilson"))->isVisible());
    QVERIFY(!menuItem(fresh, "mnuView")->isEnabled());
    QVERIFY(fresh->listPath().isEmpty());
    finishClosedWindows();
    QVERIFY(!credits);
}

void ProgramTest::closingCreditsLeavesTheMainWindowAlone() {
    program_->showMainWindow();
    QPointer<PrimeCheckWindow> window = program_->mainWindow();
    window->setListPath(QDir::temp().absoluteFilePath(QStringLiteral("primes.txt")));
    program_->showCredits();
    QPointer<CreditWindow> credits = program_->creditWindow();

    TopLevelJournal journal;
    QVERIFY(credits->close());

    QCOMPARE(journal.entries, QStringList({"close:frmCredit", "hide:frmCredit"}));
    QVERIFY(!program_->creditWindow());
    finishClosedWindows();
    QVERIFY(!credits);
    QCOMPARE(program_->mainWindow(), window.data());
    QVERIFY(window->isVisible());
    QVERIFY(menuItem(window, "mnuView")->isEnabled());
    QVERIFY(services_->calls.isEmpty());
}

void ProgramTest::theProgramTakesItsWindowsWithIt() {
    program_->showMainWindow();
    program_->showCredits();
    QPointer<PrimeCheckWindow> window = program_->mainWindow();
    QPointer<CreditWindow> credits = program_->creditWindow();
    program_.reset();
    QVERIFY(!window);
    QVERIFY(!credits);
}

void ProgramTest::closingTheMainWindowEndsTheProgram() {
    TopLevelJournal journal;
    const int ended = runInEventLoop({
        [&] { program_->showMainWindow(); },
        [&] { program_->mainWindow()->close(); },
    });
    QCOMPARE(ended, 0);
    QCOMPARE(journal.entries.last(), QStringLiteral("lastWindowClosed"));
}

void ProgramTest::theCreditsWindowKeepsTheProgramAlive() {
    TopLevelJournal journal;
    bool freshMainWindow = false;
    const int ended = runInEventLoop({
        [&] {
            program_->showMainWindow();
            program_->showCredits();
        },
        [&] { program_->mainWindow()->close(); },
        [&] { journal.entries << QStringLiteral("still running"); },
        [&] { pressOk(program_->creditWindow()); },
        [&] {
            journal.entries << QStringLiteral("still running");
            freshMainWindow = program_->mainWindow() && program_->mainWindow()->isVisible() &&
                              !program_->creditWindow();
        },
        [&] { program_->mainWindow()->close(); },
    });
    QCOMPARE(ended, 0);
    QVERIFY(freshMainWindow);
    QCOMPARE(journal.entries.filter(QRegularExpression(QStringLiteral("^(still|last)"))),
             QStringList({"still running", "still running", "lastWindowClosed"}));
}

void ProgramTest::closingTheLastWindowEndsTheProgram() {
    TopLevelJournal journal;
    const int ended = runInEventLoop({
        [&] {
            program_->showMainWindow();
            program_->showCredits();
        },
        [&] { program_->mainWindow()->close(); },
        [&] { program_->creditWindow()->close(); },
    });
    QCOMPARE(ended, 0);
    QCOMPARE(journal.entries.last(), QStringLiteral("lastWindowClosed"));
}

void ProgramTest::exitEndsTheProgramWithTheWindowsOpen() {
    QtServices services;
    Program program(services);
    TopLevelJournal journal;
    const int ended = runInEventLoop({
        [&] {
            program.showMainWindow();
            program.showCredits();
        },
        [&] { menuItem(program.mainWindow(), "mnuExit")->trigger(); },
    });
    QCOMPARE(ended, 0);
    // Nothing was asked or closed: the windows go with the program.
    QVERIFY(!journal.entries.contains(QStringLiteral("lastWindowClosed")));
    QVERIFY(program.mainWindow() && program.mainWindow()->isVisible());
    QVERIFY(program.creditWindow() && program.creditWindow()->isVisible());
}

QTEST_MAIN(ProgramTest)
#include "program_test.moc"
