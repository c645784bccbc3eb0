#include "tests/support/fake_services.hpp"
#include "tests/support/modal_guard.hpp"
#include "tests/support/window_journal.hpp"
#include "windows/prime_check_window.hpp"
#include "windows/twips.hpp"

#include <QAction>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

using zintrova::logicalDpi;
using zintrova::MessageStyle;
using zintrova::PrimeCheckWindow;
using zintrova::test::FakeServices;
using zintrova::test::ModalGuard;
using zintrova::test::WindowJournal;

class PrimeCheckWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void windowDesign();
    void buttonDesign_data();
    void buttonDesign();
    void backgroundIsPaintedGrey();
    void menuOrderAndStates();
    void focusStartsOnCheckAndTabAlternates();
    void accessKeysPressTheButtons_data();
    void accessKeysPressTheButtons();
    void busyAndIdleStepsInOrder();
    void viewOpensTheListJustCompleted();
    void viewIsDisabledUntilAListIsCompleted();
    void editorFailureIsToldAndTheWindowStays_data();
    void editorFailureIsToldAndTheWindowStays();
    void lateEditorFailureAfterTheWindowWentIsDropped();
    void windowOffersNoMaximise();
    void textContrastsWithTheBackgroundUnderADarkTheme();
    void exitEndsTheProgramWithoutQuestion();
    void aboutIsPassedOn();

  private:
    QPushButton* button(const char* name) const;
    QList<QAction*> fileActions() const;
    void showActive();

    std::unique_ptr<ModalGuard> guard_;
    std::unique_ptr<FakeServices> services_;
    std::unique_ptr<PrimeCheckWindow> window_;
};

void PrimeCheckWindowTest::init() {
    guard_ = std::make_unique<ModalGuard>();
    services_ = std::make_unique<FakeServices>();
    window_ = std::make_unique<PrimeCheckWindow>(*services_);
}

void PrimeCheckWindowTest::cleanup() {
    window_.reset();
    QVERIFY2(guard_->unexpected().isEmpty(), qPrintable(guard_->unexpected().join('\n')));
    guard_.reset();
}

QPushButton* PrimeCheckWindowTest::button(const char* name) const {
    return window_->findChild<QPushButton*>(QLatin1String(name));
}

QList<QAction*> PrimeCheckWindowTest::fileActions() const {
    auto* file = window_->findChild<QMenu*>(QStringLiteral("mnuFile"));
    return file ? file->actions() : QList<QAction*>();
}

void PrimeCheckWindowTest::showActive() {
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void PrimeCheckWindowTest::windowDesign() {
    // The pixel figures below are the twips of the design at 96 dpi.
    QCOMPARE(logicalDpi(window_.get()), 96.0);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

    QCOMPARE(window_->objectName(), QStringLiteral("frmPrimeCheck"));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Zintrova '95"));
    QCOMPARE(window_->frameGeometry(), QRect(80, 133, 429, 237));
    QVERIFY(!window_->windowIcon().isNull());
    QVERIFY(window_->windowIcon().availableSizes().contains(QSize(32, 32)));
    // The controls sit in the client area below the menu bar.
    QCOMPARE(window_->centralWidget()->y(), window_->menuBar()->height());
}

void PrimeCheckWindowTest::buttonDesign_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("place");
    QTest::newRow("cmdGenerate") << "cmdGenerate"
                                 << "&Generate Primes" << QRect(80, 56, 273, 57);
    QTest::newRow("cmdWilson") << "cmdWilson"
                               << "&Check a Number for Primality" << QRect(80, 112, 273, 57);
}

void PrimeCheckWindowTest::buttonDesign() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, place);
    auto* found = window_->findChild<QPushButton*>(name);
    QVERIFY(found);
    QCOMPARE(found->parentWidget(), window_->centralWidget());
    QCOMPARE(found->text(), caption);
    QCOMPARE(found->geometry(), place);
    QVERIFY(found->isVisibleTo(window_.get()));

    const QFont font = found->font();
    QCOMPARE(font.families().value(0), QStringLiteral("MS Sans Serif"));
    QCOMPARE(font.styleHint(), QFont::SansSerif);
    QCOMPARE(font.pointSizeF(), 13.5);
    QVERIFY(!font.bold());
    QVERIFY(!font.italic());
    // Whatever face the system substitutes is drawn at the designed size.
    QCOMPARE(QFontInfo(font).pointSizeF(), 13.5);
}

void PrimeCheckWindowTest::backgroundIsPaintedGrey() {
    QCOMPARE(window_->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
    QVERIFY(window_->autoFillBackground());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // A spot of the client area left of the buttons.
    const QImage picture = window_->grab().toImage();
    const QPoint spot(20, window_->centralWidget()->y() + 20);
    QCOMPARE(QColor(picture.pixel(spot)), QColor(0xE0, 0xE0, 0xE0));
}

void PrimeCheckWindowTest::menuOrderAndStates() {
    const QList<QMenu*> menus = window_->menuBar()->findChildren<QMenu*>();
    QCOMPARE(window_->menuBar()->actions().size(), 1);
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus[0]->objectName(), QStringLiteral("mnuFile"));
    QCOMPARE(menus[0]->title(), QStringLiteral("&File"));

    struct Item {
        const char* name;
        const char* caption;
        bool separator;
        bool enabled;
    };
    const Item expected[] = {
        {"mnuView", "&View primes.txt", false, false},
        {"mnuAbout", "&About", false, true},
        {"mnuSeperator", "", true, true},
        {"mnuExit", "&Exit", false, true},
    };
    const QList<QAction*> actions = fileActions();
    QCOMPARE(actions.size(), int(std::size(expected)));
    for (int i = 0; i < actions.size(); ++i) {
        QCOMPARE(actions[i]->objectName(), QLatin1String(expected[i].name));
        QCOMPARE(actions[i]->text(), QLatin1String(expected[i].caption));
        QCOMPARE(actions[i]->isSeparator(), expected[i].separator);
        QCOMPARE(actions[i]->isEnabled(), expected[i].enabled);
    }
}

void PrimeCheckWindowTest::focusStartsOnCheckAndTabAlternates() {
    showActive();
    QCOMPARE(QApplication::focusWidget(), button("cmdWilson"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button("cmdGenerate"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button("cmdWilson"));
}

void PrimeCheckWindowTest::accessKeysPressTheButtons_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("pressed");
    QTest::newRow("Alt+G") << Qt::Key_G << "cmdGenerate";
    QTest::newRow("Alt+C") << Qt::Key_C << "cmdWilson";
}

void PrimeCheckWindowTest::accessKeysPressTheButtons() {
    QFETCH(Qt::Key, key);
    QFETCH(QString, pressed);
    showActive();
    QSignalSpy generate(button("cmdGenerate"), &QPushButton::clicked);
    QSignalSpy check(button("cmdWilson"), &QPushButton::clicked);
    // Through the window system, as a real key press comes, so that shortcuts are looked up.
    QTest::keyClick(window_->windowHandle(), key, Qt::AltModifier);
    // An access key animates the click, which lands a moment later.
    QSignalSpy& hit = pressed == QLatin1String("cmdGenerate") ? generate : check;
    QSignalSpy& missed = pressed == QLatin1String("cmdGenerate") ? check : generate;
    QTRY_COMPARE_WITH_TIMEOUT(hit.count(), 1, 30000);
    QCOMPARE(missed.count(), 0);
}

void PrimeCheckWindowTest::busyAndIdleStepsInOrder() {
    window_->show();
    QStringList journal;
    WindowJournal watcher(journal);
    watcher.watch(window_.get());
    watcher.watch(button("cmdGenerate"));
    watcher.watch(button("cmdWilson"));
    QAction* view = fileActions().value(0);

    window_->enterBusy();
    QCOMPARE(journal, QStringList({"caption:Thinking...please wait.", "hide:cmdGenerate",
                                   "hide:cmdWilson"}));
    journal.clear();
    window_->restoreCaption();
    QCOMPARE(journal, QStringList({"caption:Zintrova '95"}));
    journal.clear();
    window_->restoreButtons();
    QCOMPARE(journal, QStringList({"show:cmdWilson", "show:cmdGenerate"}));

    window_->enterBusy();
    journal.clear();
    window_->leaveBusy();
    QCOMPARE(journal, QStringList({"caption:Zintrova '95", "show:cmdWilson", "show:cmdGenerate"}));
    // Neither state touches the menu.
    QVERIFY(!view->isEnabled());
    QVERIFY(window_->menuBar()->isEnabled());
}

void PrimeCheckWindowTest::viewOpensTheListJustCompleted() {
    QTemporaryDir earlier;
    QTemporaryDir latest;
    QVERIFY(earlier.isValid() && latest.isValid());
    const QString earlierList = earlier.filePath(QStringLiteral("primes.txt"));
    const QString latestList = latest.filePath(QStringLiteral("primes.txt"));
    QAction* view = fileActions().value(0);

    window_->setListPath(earlierList);
    QVERIFY(view->isEnabled());
    window_->setListPath(latestList);
    QCOMPARE(window_->listPath(), latestList);
    view->trigger();

    QCOMPARE(services_->calls, QStringList({"openInEditor"}));
    QCOMPARE(services_->openedPaths, QStringList({latestList}));
    QVERIFY(QFileInfo(services_->openedPaths[0]).isAbsolute());
}

void PrimeCheckWindowTest::viewIsDisabledUntilAListIsCompleted() {
    QAction* view = fileActions().value(0);
    QVERIFY(!view->isEnabled());
    view->trigger();
    QVERIFY(services_->calls.isEmpty());

    // Each window keeps its own list: a second window starts without one.
    window_->setListPath(QDir::temp().absoluteFilePath(QStringLiteral("primes.txt")));
    PrimeCheckWindow other(*services_);
    QVERIFY(!other.findChild<QAction*>(QStringLiteral("mnuView"))->isEnabled());
    QVERIFY(other.listPath().isEmpty());
}

void PrimeCheckWindowTest::editorFailureIsToldAndTheWindowStays_data() {
    QTest::addColumn<bool>("late");
    QTest::newRow("no opener to start") << false;
    QTest::newRow("the opener starts, then fails") << true;
}

void PrimeCheckWindowTest::editorFailureIsToldAndTheWindowStays() {
    QFETCH(bool, late);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString list = folder.filePath(QStringLiteral("primes.txt"));
    services_->editorStarts = late;
    services_->editorFailure = QStringLiteral("xdg-open: x-terminal-emulator: not found");
    window_->show();
    window_->setListPath(list);

    fileActions().value(0)->trigger();
    if (late) {
        // Started: nothing is said until the opener reports.
        QCOMPARE(services_->calls, QStringList({"openInEditor"}));
        QVERIFY(services_->editorFailsLater);
        services_->editorFailsLater(services_->editorFailure);
    }

    QCOMPARE(services_->calls, QStringList({"openInEditor", "showMessage"}));
    const FakeServices::Message& message = services_->messages.at(0);
    QCOMPARE(message.style, MessageStyle::Exclamation);
    QVERIFY2(message.text.contains(QStringLiteral("could not be opened")),
             qPrintable(message.text));
    QVERIFY2(message.text.contains(services_->editorFailure), qPrintable(message.text));
    QCOMPARE(message.parent.data(), window_.get());
    QVERIFY(window_->isVisible());
    QCOMPARE(services_->endRequests, 0);
    // Nothing was lost: View still works once an editor is there.
    services_->editorStarts = true;
    fileActions().value(0)->trigger();
    QCOMPARE(services_->openedPaths, QStringList({list, list}));
}

void PrimeCheckWindowTest::lateEditorFailureAfterTheWindowWentIsDropped() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    window_->show();
    window_->setListPath(folder.filePath(QStringLiteral("primes.txt")));
    fileActions().value(0)->trigger();
    QVERIFY(services_->editorFailsLater);

    window_.reset();
    services_->editorFailsLater(QStringLiteral("xdg-open: no method available"));

    QCOMPARE(services_->calls, QStringList({"openInEditor"}));
}

void PrimeCheckWindowTest::windowOffersNoMaximise() {
    const Qt::WindowFlags flags = window_->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowTitleHint);
}

namespace {

/// WCAG relative luminance contrast of two colours, from 1 (equal) to 21 (black on white).
qreal contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto channel = [](qreal v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace

void PrimeCheckWindowTest::textContrastsWithTheBackgroundUnderADarkTheme() {
    // What a dark desktop theme hands the program: near-white text on dark grey, for every
    // widget and separately for menu bars and buttons.
    const QPalette before = QApplication::palette();
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x24, 0x24, 0x24));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        dark.setColor(role, QColor(0xF6, 0xF5, 0xF4));
    }
    QApplication::setPalette(dark);
    QApplication::setPalette(dark, "QMenuBar");
    QApplication::setPalette(dark, "QPushButton");
    PrimeCheckWindow themed(*services_);
    themed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&themed));

    const QColor background = themed.palette().color(QPalette::Window);
    const auto* menuBar = themed.menuBar();
    const auto* check = themed.findChild<QPushButton*>(QStringLiteral("cmdWilson"));
    struct Pair {
        const char* what;
        QColor text;
        QColor behind;
    };
    const Pair pairs[] = {
        {"menu title", menuBar->palette().color(QPalette::ButtonText),
         menuBar->palette().color(QPalette::Button)},
        {"menu title on the window", menuBar->palette().color(QPalette::WindowText), background},
        {"window text", themed.palette().color(QPalette::WindowText), background},
        {"button caption", check->palette().color(QPalette::ButtonText),
         check->palette().color(QPalette::Button)},
    };
    QApplication::setPalette(before);
    QApplication::setPalette(before, "QMenuBar");
    QApplication::setPalette(before, "QPushButton");

    QCOMPARE(background, QColor(0xE0, 0xE0, 0xE0));
    for (const Pair& pair : pairs) {
        QVERIFY2(
            contrast(pair.text, pair.behind) >= 4.5,
            qPrintable(QStringLiteral("%1: %2 on %3")
                           .arg(QLatin1String(pair.what), pair.text.name(), pair.behind.name())));
    }
}

void PrimeCheckWindowTest::exitEndsTheProgramWithoutQuestion() {
    window_->show();
    fileActions().value(3)->trigger();
    QCOMPARE(services_->calls, QStringList({"endProgram"}));
}

void PrimeCheckWindowTest::aboutIsPassedOn() {
    QSignalSpy about(window_.get(), &PrimeCheckWindow::aboutRequested);
    fileActions().value(1)->trigger();
    QCOMPARE(about.count(), 1);
    QVERIFY(services_->calls.isEmpty());
}

QTEST_MAIN(PrimeCheckWindowTest)
#include "prime_check_window_test.moc"
