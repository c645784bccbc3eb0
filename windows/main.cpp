#include "windows/identity.hpp"
#include "windows/program.hpp"
#include "windows/qt_services.hpp"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // No display name: on X11 Qt would append it to every caption.
    QApplication::setApplicationName(QStringLiteral("zintrova95"));
    QApplication::setApplicationVersion(QStringLiteral(ZINTROVA_VERSION));
    QApplication::setWindowIcon(programIcon());
    // Lets the desktop match the running window to its launcher entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zintrova95.Zintrova95"));

    QtServices services;
    Program program(services);
    program.showMainWindow();
    return QApplication::exec();
}
