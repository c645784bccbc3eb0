// What assistive tools read of the main window while it works: the bar's name, the name of a
// minimised window, and where the keyboard focus is once the work has stopped.
#include "tests/support/fake_services.hpp"
#include "tests/support/modal_guard.hpp"
#include "windows/prime_check_window.hpp"

#include <QAccessible>
#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <gmpxx.h>
#include <memory>

using zintrova::PrimeCheckWindow;
using zintrova::test::FakeServices;
using zintrova::test::ModalGuard;

namespace {

// Each wait ends as soon as what it waits for is there; the limit only has to outlast a loaded
// machine.
constexpr int kWaitMs = 30000;

const QString kTitle = QStringLiteral("Zintrova '95");
const QString kBusyCaption = QStringLiteral("Thinking...please wait.");
// Runs for seconds; every case stops it long before.
const QString kLongBound = QStringLiteral("1e9");

// A prime of 13,395 digits: its check runs for many seconds, so every stop lands mid-way.
QString slowPrime() {
    const mpz_class mersenne = (mpz_class(1) << 44497) - 1;
    return QString::fromStdString(mersenne.get_str());
}

QString accessibleName(QObject* object) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("<none>");
}

enum class Command { Check, Generate };
enum class Stop { EscAtOnceActivatedWhileHidden, CancelButton, Esc };

} // namespace

class PrimeCheckWindowAccessibleTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void barIsNamedForItsWork_data();
    void barIsNamedForItsWork();
    void minimisedWindowKeepsItsName_data();
    void minimisedWindowKeepsItsName();
    void focusComesBackAfterEveryStop_data();
    void focusComesBackAfterEveryStop();

  private:
    QWidget* control(const char* name) const;
    void showActive();
    void start(Command command);
    void waitForWork();
    void pressEscape();
    void waitIdle();

    QString previousDir_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<ModalGuard> guard_;
    std::unique_ptr<FakeServices> services_;
    std::unique_ptr<PrimeCheckWindow> window_;
};

void PrimeCheckWindowAccessibleTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    previousDir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder_->path()));
    guard_ = std::make_unique<ModalGuard>();
    services_ = std::make_unique<FakeServices>();
    window_ = std::make_unique<PrimeCheckWindow>(*services_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void PrimeCheckWindowAccessibleTest::cleanup() {
    window_.reset();
    QDir::setCurrent(previousDir_);
    folder_.reset();
    QVERIFY2(guard_->unexpected().isEmpty(), qPrintable(guard_->unexpected().join('\n')));
    guard_.reset();
    services_.reset();
}

QWidget* PrimeCheckWindowAccessibleTest::control(const char* name) const {
    return window_->findChild<QWidget*>(QLatin1String(name));
}

void PrimeCheckWindowAccessibleTest::showActive() {
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

// Through the button's own click, which does not touch the window's activation.
void PrimeCheckWindowAccessibleTest::start(Command command) {
    services_->answers = {command == Command::Check ? slowPrime() : kLongBound};
    auto* button =
        static_cast<QPushButton*>(control(command == Command::Check ? "cmdWilson" : "cmdGenerate"));
    button->click();
    QCOMPARE(window_->windowTitle(), kBusyCaption);
}

void PrimeCheckWindowAccessibleTest::waitForWork() {
    QTRY_VERIFY_WITH_TIMEOUT(control("prgWork")->isVisible() && control("cmdCancel")->isVisible(),
                             kWaitMs);
}

void PrimeCheckWindowAccessibleTest::pressEscape() {
    QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
}

void PrimeCheckWindowAccessibleTest::waitIdle() {
    QTRY_VERIFY_WITH_TIMEOUT(window_->windowTitle() == kTitle && control("cmdWilson")->isVisible(),
                             kWaitMs);
    QVERIFY(!control("prgWork")->isVisible());
}

void PrimeCheckWindowAccessibleTest::barIsNamedForItsWork_data() {
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("name");
    QTest::newRow("a check") << Command::Check << QStringLiteral("Check progress");
    QTest::newRow("a list") << Command::Generate << QStringLiteral("Prime list progress");
}

void PrimeCheckWindowAccessibleTest::barIsNamedForItsWork() {
    QFETCH(Command, command);
    QFETCH(QString, name);
    showActive();
    start(command);
    waitForWork();
    QCOMPARE(accessibleName(control("prgWork")), name);
    pressEscape();
    waitIdle();
}

void PrimeCheckWindowAccessibleTest::minimisedWindowKeepsItsName_data() {
    QTest::addColumn<bool>("busy");
    QTest::newRow("idle") << false;
    QTest::newRow("busy") << true;
}

void PrimeCheckWindowAccessibleTest::minimisedWindowKeepsItsName() {
    QFETCH(bool, busy);
    if (busy) {
        start(Command::Check);
    }
    window_->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(window_->isMinimized(), kWaitMs);
    QCOMPARE(accessibleName(window_.get()), busy ? kBusyCaption : kTitle);
    if (busy) {
        window_->showNormal();
        showActive();
        pressEscape();
        waitIdle();
    }
}

void PrimeCheckWindowAccessibleTest::focusComesBackAfterEveryStop_data() {
    QTest::addColumn<Command>("command");
    QTest::addColumn<Stop>("stop");
    QTest::newRow("Esc at once, the window activated while its buttons hide")
        << Command::Check << Stop::EscAtOnceActivatedWhileHidden;
    QTest::newRow("Cancel during a check") << Command::Check << Stop::CancelButton;
    QTest::newRow("Esc during a list") << Command::Generate << Stop::Esc;
}

void PrimeCheckWindowAccessibleTest::focusComesBackAfterEveryStop() {
    QFETCH(Command, command);
    QFETCH(Stop, stop);
    showActive();
    QWidget other;
    if (stop == Stop::EscAtOnceActivatedWhileHidden) {
        // As when the prompt has just closed and the desktop has not yet given the main window
        // back its activation.
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    start(command);
    // No hidden button keeps the focus while the work runs: a screen reader would report it
    // there, and never hear it come back.
    QWidget* focused = QApplication::focusWidget();
    QVERIFY2(!focused || focused->isVisible(), qPrintable(focused ? focused->objectName() : ""));
    if (stop == Stop::EscAtOnceActivatedWhileHidden) {
        // Whether or not the bar has come by then, the focus must come back.
        showActive();
        pressEscape();
    } else {
        waitForWork();
        QCOMPARE(QApplication::focusWidget(), control("cmdCancel"));
        if (stop == Stop::CancelButton) {
            QTest::mouseClick(control("cmdCancel"), Qt::LeftButton);
        } else {
            pressEscape();
        }
    }
    waitIdle();
    QVERIFY(window_->isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), control("cmdWilson"));
}

QTEST_MAIN(PrimeCheckWindowAccessibleTest)
#include "prime_check_window_accessible_test.moc"
