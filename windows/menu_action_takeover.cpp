#include "windows/menu_action_takeover.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace zintrova {
namespace {

QAction* standardAction(QMenu* menu, const char* name, const char* text) {
    const QString shown = QCoreApplication::translate("QLineEdit", text);
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String(name) ||
            action->text().section(QLatin1Char('\t'), 0, 0) == shown) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

void takeOverAction(QMenu* menu, const QObject* receiver, const char* name, const char* text,
                    bool enabled, std::function<void()> action) {
    QAction* item = standardAction(menu, name, text);
    if (!item) {
        return;
    }
    // QLineEdit connects some of its actions to the field and some to the line control behind it.
    QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
    item->setEnabled(enabled);
    QObject::connect(item, &QAction::triggered, receiver, std::move(action));
}

} // namespace zintrova
