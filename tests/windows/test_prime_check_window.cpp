#include "fake_services.hpp"
#include "modal_guard.hpp"
#include "window_journal.hpp"
#include "windows/layout.hpp"
#include "windows/prime_check_window.hpp"

#include <QAction>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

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
    void editorFailureIsToldAndTheWindowStays();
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
    QTRY_COMPARE(hit.count(), 1);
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

void PrimeCheckWindowTest::editorFailureIsToldAndTheWindowStays() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString list = folder.filePath(QStringLiteral("primes.txt"));
    services_->editorStarts = false;
    services_->editorFailure = QStringLiteral("xdg-open is not installed.");
    window_->show();
    window_->setListPath(list);

    fileActions().value(0)->trigger();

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
#include "test_prime_check_window.moc"
