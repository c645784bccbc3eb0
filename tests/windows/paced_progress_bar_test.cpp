// The work's progress bar, on a clock the test moves: every value drawn at once, told to
// assistive tools only at each tenth or half a second after the last.
#include "windows/paced_progress_bar.hpp"

#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>
#include <memory>

using zintrova::PacedProgressBar;

namespace {

constexpr int kWaitMs = 30000;

// One report of progress: when it comes (ms on the test's clock) and the value it reports.
struct Report {
    qint64 atMs;
    int value;
};

} // namespace

Q_DECLARE_METATYPE(QList<Report>)

class PacedProgressBarTest : public QObject {
    Q_OBJECT

  private slots:
    void init();

    void tellsAtEachTenthAndEveryHalfSecond_data();
    void tellsAtEachTenthAndEveryHalfSecond();
    void aProofsStreamIsToldAtMostTwiceASecond();
    void aHeldValueIsToldWhenItsHalfSecondIsUp();
    void drawsEachValueAtOnceAsAPlainBarWould();
    void restartGoesBackToTheStartAtOnce();

  private:
    qint64 now_ = 0;
    std::unique_ptr<PacedProgressBar> bar_;
};

void PacedProgressBarTest::init() {
    now_ = 0;
    bar_ = std::make_unique<PacedProgressBar>(nullptr, [this] { return now_; });
    bar_->setRange(0, 1000);
    bar_->restart();
}

void PacedProgressBarTest::tellsAtEachTenthAndEveryHalfSecond_data() {
    QTest::addColumn<QList<Report>>("reports");
    QTest::addColumn<QList<int>>("told");

    QTest::newRow("within half a second, inside a tenth")
        << QList<Report>{{100, 10}, {200, 20}, {499, 99}} << QList<int>{};
    QTest::newRow("half a second after the start")
        << QList<Report>{{100, 10}, {500, 50}, {900, 90}, {1000, 95}} << QList<int>{50, 95};
    QTest::newRow("a tenth crossed at once")
        << QList<Report>{{10, 99}, {20, 100}, {30, 150}, {40, 200}, {50, 990}}
        << QList<int>{100, 200, 990};
    QTest::newRow("going back a tenth")
        << QList<Report>{{600, 250}, {700, 150}, {750, 149}} << QList<int>{250, 150};
    QTest::newRow("the same value again is no news")
        << QList<Report>{{600, 20}, {1200, 20}, {1800, 20}} << QList<int>{20};
    QTest::newRow("past the end, held at the maximum")
        << QList<Report>{{10, 1500}, {20, 1000}} << QList<int>{1000};
}

void PacedProgressBarTest::tellsAtEachTenthAndEveryHalfSecond() {
    QFETCH(QList<Report>, reports);
    QFETCH(QList<int>, told);
    QSignalSpy changes(bar_.get(), &QProgressBar::valueChanged);

    for (const Report& report : reports) {
        now_ = report.atMs;
        bar_->advanceTo(report.value);
        QCOMPARE(bar_->drawnValue(), std::min(report.value, bar_->maximum()));
    }

    QList<int> values;
    for (const QList<QVariant>& change : changes) {
        values << change.at(0).toInt();
    }
    QCOMPARE(values, told);
}

void PacedProgressBarTest::aProofsStreamIsToldAtMostTwiceASecond() {
    QSignalSpy changes(bar_.get(), &QProgressBar::valueChanged);
    // A proof's reports, some fifty a second for ten seconds, each a small step.
    for (int step = 1; step <= 500; ++step) {
        now_ = step * 20;
        bar_->advanceTo(step * 2);
    }
    QCOMPARE(bar_->drawnValue(), 1000);
    QCOMPARE(bar_->value(), 1000);
    // Twenty half seconds and ten tenths, where many land together.
    QVERIFY2(changes.size() <= 30, qPrintable(QString::number(changes.size())));
    QVERIFY2(changes.size() >= 20, qPrintable(QString::number(changes.size())));
}

void PacedProgressBarTest::aHeldValueIsToldWhenItsHalfSecondIsUp() {
    now_ = 100;
    bar_->advanceTo(30);
    QCOMPARE(bar_->value(), 0);
    // The last report of a stalled proof still reaches the screen reader.
    QTRY_COMPARE_WITH_TIMEOUT(bar_->value(), 30, kWaitMs);
}

void PacedProgressBarTest::drawsEachValueAtOnceAsAPlainBarWould() {
    QProgressBar plain;
    // A style of fixed looks: Windows' own animates a bar's glow as time goes.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    for (QProgressBar* bar : {static_cast<QProgressBar*>(bar_.get()), &plain}) {
        bar->setStyle(fusion.get());
        bar->setTextVisible(false);
        bar->setRange(0, 1000);
        bar->resize(273, 25);
    }
    const QImage atStart = plain.grab().toImage();
    // Within one tenth and one half second: none of them is told yet, each is drawn.
    for (const int value : {13, 45, 77, 99}) {
        now_ += 10;
        bar_->advanceTo(value);
        plain.setValue(value);
        QCOMPARE(bar_->value(), 0);
        const QImage drawn = bar_->grab().toImage();
        QVERIFY(drawn != atStart);
        QCOMPARE(drawn, plain.grab().toImage());
    }
}

void PacedProgressBarTest::restartGoesBackToTheStartAtOnce() {
    now_ = 600;
    bar_->advanceTo(450);
    QCOMPARE(bar_->value(), 450);
    now_ = 700;
    bar_->advanceTo(470);
    bar_->restart();
    QCOMPARE(bar_->value(), 0);
    QCOMPARE(bar_->drawnValue(), 0);
}

QTEST_MAIN(PacedProgressBarTest)
#include "paced_progress_bar_test.moc"
