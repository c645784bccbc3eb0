// Generates the prime list from the main window, as the user does, for the comparison with
// prime_list_bench in bench_window.sh:
//   window_generate_bench BOUND FOLDER
// The window runs on the offscreen platform with its dialogs answered by a script: the prompt
// gets BOUND, and the done message ends the program. The list is written to FOLDER/primes.txt.
// Prints the time from the click on cmdGenerate to the done message, in prime_list_bench's
// format, and how often the progress bar moved.
#include "windows/prime_check_window.hpp"
#include "windows/services.hpp"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h> // getrusage() for the peak memory: POSIX only, so built on POSIX alone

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
    bool openInEditor(const QString&, QString*) override { return false; }
    void endProgram() override { QCoreApplication::exit(1); }

    double seconds = 0;
    QString message;

  private:
    QString bound_;
    const QElapsedTimer& clock_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BOUND FOLDER\n", argv[0]);
        return 2;
    }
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
    QApplication::exec();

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
