#pragma once

#include <QIcon>
#include <QString>

namespace zintrova {

/// The program's name as the user sees it: the idle caption of the main window, the title of every
/// dialog and the large label of the credits window.
inline QString titleText() {
    return QStringLiteral("Zintrova '95");
}

/// The program's icon, compiled into the program and shared by every window.
inline QIcon programIcon() {
    return QIcon(QStringLiteral(":/icons/zintrova95.png"));
}

} // namespace zintrova
