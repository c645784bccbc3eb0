/*
 * Checks that takeOverAction redirects one menu action from the slot already connected to it to a
 * new callback and leaves the rest of the menu alone. Each test builds its own QMenu, connects a
 * counter to the action as its earlier owner would, calls takeOverAction, then triggers and
 * compares both counters. The counters can be read straight after trigger() because these direct
 * connections run before it returns.
 */
#include "windows/menu_action_takeover.hpp"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QtTest>

using zintrova::takeOverAction;

class MenuActionTakeoverTest : public QObject {
    Q_OBJECT

  private slots:
    void takesOverTheActionByItsNameOrItsText_data();
    void takesOverTheActionByItsNameOrItsText();
    void leavesAMenuWithoutTheActionAsItIs();
};

// A menu as QLineEdit makes it: some actions named, some known only by their text with a
// shortcut after a tab, each already connected to what QLineEdit does.
void MenuActionTakeoverTest::takesOverTheActionByItsNameOrItsText_data() {
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    // The text differs from "&Paste", so only the object name can match.
    QTest::newRow("by its name") << "edit-paste"
                                 << "Paste from elsewhere" << true;
    QTest::newRow("by its text, with a shortcut") << QString() << "&Paste\tCtrl+V" << true;
    // QAction::trigger() emits nothing on a disabled action, so neither counter moves in this row.
    QTest::newRow("disabled") << "edit-paste"
                              << "&Paste" << false;
}

void MenuActionTakeoverTest::takesOverTheActionByItsNameOrItsText() {
    QFETCH(QString, objectName);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QMenu menu;
    QAction* other = menu.addAction(QStringLiteral("&Copy"));
    other->setObjectName(QStringLiteral("edit-copy"));
    QAction* item = menu.addAction(text);
    item->setObjectName(objectName);
    int theirs = 0;
    connect(item, &QAction::triggered, &menu, [&theirs] { ++theirs; });
    QObject receiver;
    int ours = 0;

    takeOverAction(&menu, &receiver, "edit-paste", "&Paste", enabled, [&ours] { ++ours; });
    item->trigger();
    other->trigger();

    QCOMPARE(item->isEnabled(), enabled);
    QCOMPARE(theirs, 0);
    QCOMPARE(ours, enabled ? 1 : 0);
    QVERIFY(other->isEnabled());
}

void MenuActionTakeoverTest::leavesAMenuWithoutTheActionAsItIs() {
    QMenu menu;
    QAction* item = menu.addAction(QStringLiteral("&Copy"));
    item->setObjectName(QStringLiteral("edit-copy"));
    int theirs = 0;
    connect(item, &QAction::triggered, &menu, [&theirs] { ++theirs; });
    QObject receiver;
    int ours = 0;

    // Passing false for enabled makes a wrong match visible: "&Copy" would end up disabled and
    // fail the isEnabled() check.
    takeOverAction(&menu, &receiver, "edit-paste", "&Paste", false, [&ours] { ++ours; });
    item->trigger();

    QCOMPARE(menu.actions().size(), 1);
    QVERIFY(item->isEnabled());
    QCOMPARE(theirs, 1);
    QCOMPARE(ours, 0);
}

QTEST_MAIN(MenuActionTakeoverTest)
#include "menu_action_takeover_test.moc"
