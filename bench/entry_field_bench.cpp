// How long the entry field takes over each edit of a large text, and the memory it takes:
//   entry_field_bench [MEGACHARACTERS] [plain]
// A shown line edit on the offscreen platform, with the program's large-text filter installed
// (with "plain", without it, as QLineEdit alone does it), goes through the edits a user makes on
// a pasted text of MEGACHARACTERS million digits (default 10): each line gives the edit, its time
// including the field's next paint, the field's length after it, and the peak resident memory so
// far. The target is at most 0.1 s per edit and a peak of a few times the text (a QString holds
// two bytes per character).
#include "windows/large_text_accessible.hpp"
#include "windows/large_text_filter.hpp"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <cstdio>
#include <functional>
#include <limits>
#include <sys/resource.h>

namespace {

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void chooseFromMenu(QLineEdit* field, const QString& name) {
    const QPoint at = field->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
    QApplication::sendEvent(field, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
        return;
    }
    for (QAction* action : menu->actions()) {
        if (action->text().section(QLatin1Char('\t'), 0, 0) == name && action->isEnabled()) {
            action->trigger();
        }
    }
    menu->close();
}

void drop(QLineEdit* field, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPoint at = field->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &dropped);
}

void commit(QLineEdit* field, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(field, &event);
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int millions = arguments.size() > 1 ? arguments[1].toInt() : 10;
    const bool plain = arguments.contains(QStringLiteral("plain"));
    const QString text = QStringLiteral("1234567890").repeated(qsizetype(millions) * 100000);
    QGuiApplication::clipboard()->setText(text);

    QLineEdit field;
    field.setMaxLength(std::numeric_limits<int>::max());
    if (!plain) {
        new zintrova::LargeTextFilter(&field);
        zintrova::LargeTextAccessible::install(&field);
    }
    field.resize(400, field.sizeHint().height());
    field.show();
    QApplication::processEvents();
    std::printf("%d million characters, %s; before the paste %.0f MB peak\n", millions,
                plain ? "QLineEdit alone" : "with the large-text filter", peakMegabytes());

    const auto key = [&field](QKeySequence::StandardKey which) {
        return [&field, which] { QTest::keySequence(&field, which); };
    };
    const auto press = [&field](Qt::Key which) {
        return [&field, which] { QTest::keyClick(&field, which); };
    };
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"paste", key(QKeySequence::Paste)},
        {"select all, type a digit",
         [&] {
             field.selectAll();
             QTest::keyClick(&field, Qt::Key_7);
         }},
        {"Undo", key(QKeySequence::Undo)},
        {"Redo", key(QKeySequence::Redo)},
        {"Undo", key(QKeySequence::Undo)},
        {"select all, Delete",
         [&] {
             field.selectAll();
             QTest::keyClick(&field, Qt::Key_Delete);
         }},
        {"Undo", key(QKeySequence::Undo)},
        {"select all, Backspace",
         [&] {
             field.selectAll();
             QTest::keyClick(&field, Qt::Key_Backspace);
         }},
        {"Undo", key(QKeySequence::Undo)},
        {"select all, menu Delete",
         [&] {
             field.selectAll();
             chooseFromMenu(&field, QStringLiteral("Delete"));
         }},
        {"menu Undo", [&] { chooseFromMenu(&field, QStringLiteral("&Undo")); }},
        {"End, type a digit",
         [&] {
             QTest::keyClick(&field, Qt::Key_End);
             QTest::keyClick(&field, Qt::Key_7);
         }},
        {"Backspace", press(Qt::Key_Backspace)},
        {"Home, Delete",
         [&] {
             QTest::keyClick(&field, Qt::Key_Home);
             QTest::keyClick(&field, Qt::Key_Delete);
         }},
        {"drop the text again", [&] { drop(&field, text); }},
        {"Undo", key(QKeySequence::Undo)},
        {"select all, input method",
         [&] {
             field.selectAll();
             commit(&field, QStringLiteral("5"));
         }},
        {"Undo", key(QKeySequence::Undo)},
        {"select all, Cut",
         [&] {
             field.selectAll();
             QTest::keySequence(&field, QKeySequence::Cut);
         }},
        {"Undo", key(QKeySequence::Undo)},
    };
    double slowest = 0;
    for (const auto& [name, edit] : edits) {
        QElapsedTimer clock;
        clock.start();
        edit();
        field.repaint();
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        slowest = std::max(slowest, seconds);
        std::printf("%-26s %7.3f s  %9lld characters  %6.0f MB peak\n", name, seconds,
                    static_cast<long long>(field.text().size()), peakMegabytes());
    }
    std::printf("slowest edit %.3f s; text %.0f MB as UTF-16; peak %.0f MB\n", slowest,
                static_cast<double>(text.size()) * 2 / 1e6, peakMegabytes());
    return 0;
}
