#include "arithmetic/proof/prime_proof.hpp"
#include "windows/identity.hpp"
#include "windows/program.hpp"
#include "windows/qt_services.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace zintrova {

namespace {

// The prover sits beside the program in the build tree and, on Windows, once installed; on
// Linux it is installed in a folder of its own. Without one, "prime" above 2^64 is the
// probable-prime verdict.
std::filesystem::path findProver() {
    const QDir folder(QCoreApplication::applicationDirPath());
#ifdef _WIN32
    const QStringList names{QStringLiteral("zintrova95-prover.exe")};
#else
    const QStringList names{QStringLiteral("zintrova95-prover"),
                            QStringLiteral(ZINTROVA_INSTALLED_PROVER)};
#endif
    for (const QString& name : names) {
        const QFileInfo prover(folder.filePath(name));
        if (prover.isFile() && prover.isExecutable()) {
#ifdef _WIN32
            return prover.absoluteFilePath().toStdWString();
#else
            return QFile::encodeName(prover.absoluteFilePath()).toStdString();
#endif
        }
    }
    return {};
}

} // namespace

} // namespace zintrova

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // No display name: on X11 Qt would append it to every caption.
    QApplication::setApplicationName(QStringLiteral("zintrova95"));
    QApplication::setApplicationVersion(QStringLiteral(ZINTROVA_VERSION));
    QApplication::setWindowIcon(zintrova::programIcon());
    // Lets the desktop match the running window to its launcher entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zintrova95.Zintrova95"));
    zintrova::UseProver(zintrova::findProver());

    zintrova::QtServices services;
    zintrova::Program program(services);
    program.showMainWindow();
    return QApplication::exec();
}
