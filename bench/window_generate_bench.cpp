// Generates the prime list from the main window, as the user does, for the comparison with
// prime_list_bench in bench_window.sh:
//   window_generate_bench BOUND FOLDER [--esc-after-ms MS]
// The window runs on the offscreen platform with its dialogs answered by a script: the prompt
// gets BOUND, and the done message ends the program. The list is written to FOLDER/primes.txt.
// Prints the time from the click on cmdGenerate to the done message, in prime_list_bench's
// format, and how often the progress bar moved. With --esc-after-ms the user presses Esc after MS
// milliseconds instead, and the time from the key to the idle window is printed.
#include "windows/prime_check_window.hpp"
#include "windows/services.hpp"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/resource.h> // getrusage() for the peak memory: POSIX only, so built on POSIX alone

using zintrova::MessageStyle;
using zintrova::PrimeCheckWindow;
using zintrova::Services;

namespace {

class ScriptedServices : public Services {
  public:
    ScriptedServices(QString bound, const QElapsedTimer& clock)
        : bound_(std::move(bound)), clock_(clock) {}

    QString askText(QWidget*, const QString&) override { return bound_; }

    void showMessage(QWidget*, const QString& text, MessageStyle) override {
        seconds = static_cast<double>(clock_.nsecsElapsed()) / 1e9;
        message = text;
        QCoreApplication::exit(0);
    }

    void soundBeep() override {}
    bool openInEditor(const std::filesystem::path&, QString*,
                      std::function<void(const QString&)>) override {
        return false;
    }
    void endProgram() override { QCoreApplication::exit(1); }

    double seconds = 0;
    QString message;

  private:
    QString bound_;
    const QElapsedTimer& clock_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--esc-after-ms") == 0)) {
        std::fprintf(stderr, "usage: %s BOUND FOLDER [--esc-after-ms MS]\n", argv[0]);
        return 2;
    }
    const int escAfterMs = argc == 5 ? std::atoi(argv[4]) : -1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!QDir::setCurrent(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot enter %s\n", argv[2]);
        return 2;
    }

    QElapsedTimer clock;
    ScriptedServices services(QString::fromLocal8Bit(argv[1]), clock);
    PrimeCheckWindow window(services);
    int progressUpdates = 0;
    QObject::connect(window.findChild<QProgressBar*>(QStringLiteral("prgWork")),
                     &QProgressBar::valueChanged, [&] { ++progressUpdates; });
    window.show();
    // Clicked from the event loop, once the window is up, as a user's click would come.
    QTimer::singleShot(0, &window, [&] {
        clock.start();
        window.findChild<QPushButton*>(QStringLiteral("cmdGenerate"))->click();
    });
    // The window is idle again once cmdGenerate shows.
    double escAt = -1;
    double idleAt = -1;
    QPushButton* generate = window.findChild<QPushButton*>(QStringLiteral("cmdGenerate"));
    struct IdleWatch : QObject {
        std::function<void()> shown;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show)
                shown();
            return false;
        }
    } watch;
    watch.shown = [&] {
        if (escAt >= 0 && idleAt < 0) {
            idleAt = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            QCoreApplication::exit(0);
        }
    };
    generate->installEventFilter(&watch);
    if (escAfterMs >= 0) {
        window.activateWindow();
        QTimer::singleShot(escAfterMs, &window, [&] {
            escAt = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        });
    }
    QApplication::exec();

    if (escAfterMs >= 0) {
        const bool stopped = idleAt >= 0 && services.message.isEmpty();
        std::printf("status=%s esc_to_idle_ms=%.2f\n", stopped ? "stopped" : "not-stopped",
                    stopped ? 1000 * (idleAt - escAt) : -1.0);
        return stopped ? 0 : 1;
    }

    const bool written = services.message == QLatin1String("Primes successfully generated");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("status=%s seconds=%.3f peak_rss_kib=%ld progress_updates=%d",
                written ? "written" : "failed", services.seconds, usage.ru_maxrss, progressUpdates);
    if (!written) {
        std::printf(" message=\"%s\"", qPrintable(services.message));
    }
    std::printf("\n");
    return written ? 0 : 1;
}
