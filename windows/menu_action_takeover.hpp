#pragma once

#include <functional>

class QMenu;
class QObject;

namespace zintrova {

/// Gives one of the actions of QLineEdit's own context menu, found by its name where Qt gives
/// one, else by its text translated as QLineEdit translates it, to `action` in place of what
/// QLineEdit connected to it; `receiver` keeps the connection as long as it lives. A menu without
/// such an action is left as it is.
void takeOverAction(QMenu* menu, const QObject* receiver, const char* name, const char* text,
                    bool enabled, std::function<void()> action);

} // namespace zintrova
