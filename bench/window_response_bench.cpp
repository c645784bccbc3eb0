// How long the main window keeps the user waiting on huge pastes and on stopping a long check,
// through the real dialogs on the offscreen platform:
//   window_response_bench [RUNS] [stops]
// Each prompt is answered by pasting the case's text into the entry field and pressing OK. For
// the pastes it prints the time from OK to the message on screen (the whole window side: reading
// the field, the entry rules, the verdict and the message's layout) and how long the entry field
// took to take the paste. For the stops it prints the time from Cancel or Esc to the idle window,
// and how long closing the window waits for the check to end. Medians of RUNS runs (default 5).
// With "stops", only the stops are measured.
#include "windows/prime_check_window.hpp"
#include "windows/qt_services.hpp"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <gmpxx.h>
#include <vector>

using zintrova::PrimeCheckWindow;
using zintrova::QtServices;

namespace {

constexpr qint64 kGiveUpMs = 20000;

double seconds(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// Waits, running the event loop, until ready() or the give-up time; false on giving up.
bool waitFor(const std::function<bool()>& ready) {
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > kGiveUpMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

template <class T> T* activeModal() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

QString shownMessage(QMessageBox* box) {
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty()) {
            return label->text();
        }
    }
    return QString();
}

/// Answers the dialogs as they come, from a timer, since each one runs its own event loop: pastes
/// the text into the prompt and presses OK with the clock started, then times the message and
/// closes it.
class DialogDriver {
  public:
    explicit DialogDriver(QString text) : text_(std::move(text)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(1);
    }

    bool answered = false;
    bool told = false;
    double pasteSeconds = 0;
    bool pasteKept = false;
    double okToMessage = 0;
    QString message;

  private:
    void poll() {
        if (auto* prompt = activeModal<QInputDialog>(); prompt && !answered) {
            auto* field = prompt->findChild<QLineEdit*>();
            QGuiApplication::clipboard()->setText(text_);
            QElapsedTimer pasteClock;
            pasteClock.start();
            // Ctrl+V, as the user pastes, so that the field's own handling of keys takes part.
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            // The field's next paint is part of taking the paste: QLineEdit measures its text
            // there.
            field->repaint();
            pasteSeconds = seconds(pasteClock);
            pasteKept = field->text() == text_;
            answered = true;
            okClock_.start();
            prompt->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        } else if (auto* box = activeModal<QMessageBox>()) {
            okToMessage = seconds(okClock_);
            message = shownMessage(box).left(60);
            told = true;
            box->accept();
        }
    }

    QString text_;
    QTimer timer_;
    QElapsedTimer okClock_;
};

QPushButton* button(PrimeCheckWindow& window, const char* name) {
    return window.findChild<QPushButton*>(QLatin1String(name));
}

void pasteCase(PrimeCheckWindow& window, const char* command, const char* name, const QString& text,
               int runs) {
    std::vector<double> toMessage;
    std::vector<double> paste;
    QString message;
    for (int run = 0; run < runs; ++run) {
        DialogDriver driver(text);
        QTimer::singleShot(0, [&window, command] { button(window, command)->click(); });
        if (!waitFor([&] { return driver.told; })) {
            std::printf("%-11s %-18s no message within %lld s\n", command, name, kGiveUpMs / 1000);
            button(window, "cmdCancel")->click();
            waitFor([&] { return button(window, "cmdWilson")->isVisible(); });
            return;
        }
        waitFor([&] { return button(window, "cmdWilson")->isVisible(); });
        if (!driver.pasteKept) {
            std::printf("%-11s %-18s the field did not hold the pasted text\n", command, name);
            return;
        }
        toMessage.push_back(driver.okToMessage);
        paste.push_back(driver.pasteSeconds);
        message = driver.message;
    }
    std::printf("%-11s %-18s ok_to_message=%.3f s  paste_into_field=%.3f s  \"%s\"\n", command,
                name, median(toMessage), median(paste), qPrintable(message));
}

void stopCase(PrimeCheckWindow& window, const char* how, const QString& slowPrime, int runs) {
    std::vector<double> toIdle;
    for (int run = 0; run < runs; ++run) {
        DialogDriver driver(slowPrime);
        QTimer::singleShot(0, [&window] { button(window, "cmdWilson")->click(); });
        if (!waitFor([&] { return driver.answered && button(window, "cmdCancel")->isVisible(); })) {
            std::printf("stop by %-6s the check never showed Cancel\n", how);
            return;
        }
        QTest::qWait(200);
        QElapsedTimer clock;
        clock.start();
        if (QByteArray(how) == "close") {
            window.close();
            toIdle.push_back(seconds(clock));
            window.show();
            continue;
        }
        if (QByteArray(how) == "Esc") {
            // Keys go to the active window, as the user's do.
            window.activateWindow();
            if (!QTest::qWaitForWindowActive(&window)) {
                std::printf("stop by %-6s the window never became active\n", how);
                return;
            }
            clock.restart();
            QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        } else {
            button(window, "cmdCancel")->click();
        }
        waitFor([&] { return button(window, "cmdWilson")->isVisible(); });
        toIdle.push_back(seconds(clock));
        QTest::qWait(50);
        if (driver.told) {
            std::printf("stop by %-6s a message came after the stop\n", how);
            return;
        }
    }
    std::printf("stop by %-6s 13,395-digit check: to_idle=%.4f s (median of %d)\n", how,
                median(toIdle), runs);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QtServices services;
    PrimeCheckWindow window(services);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fprintf(stderr, "the window never became active\n");
        return 1;
    }

    const struct {
        const char* name;
        QString text;
    } pastes[] = {
        {"1 MB of digits", QStringLiteral("1234567890").repeated(100000)},
        {"10 MB of digits", QStringLiteral("1234567890").repeated(1000000)},
        {"1 MB of letters", QStringLiteral("abcdefghij").repeated(100000)},
        {"10 MB of letters", QStringLiteral("abcdefghij").repeated(1000000)},
        {"1 MB of blanks", QString(1000000, QLatin1Char(' '))},
        {"10 MB of blanks", QString(10000000, QLatin1Char(' '))},
    };
    const bool onlyStops = argc > 2 && QByteArray(argv[2]) == "stops";
    for (const char* command : {"cmdWilson", "cmdGenerate"}) {
        if (onlyStops) {
            break;
        }
        for (const auto& paste : pastes) {
            pasteCase(window, command, paste.name, paste.text, runs);
        }
    }

    const QString slowPrime =
        QString::fromStdString(mpz_class((mpz_class(1) << 44497) - 1).get_str());
    for (const char* how : {"Cancel", "Esc", "close"}) {
        stopCase(window, how, slowPrime, runs);
    }
    return 0;
}
