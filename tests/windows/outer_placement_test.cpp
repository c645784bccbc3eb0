#include "windows/outer_placement.hpp"

#include <QCloseEvent>
#include <QtTest>

using zintrova::OuterDesign;
using zintrova::OuterPlacement;

namespace {

/// Keeps the window at a fixed outer rectangle, whatever its frame.
void placeAt(QWidget* window, const QRect& outer, const QSize& minimumClient) {
    new OuterPlacement(window, [outer, minimumClient] {
        return OuterDesign{outer, minimumClient};
    });
}

/// A window that accepts or refuses a close as it is told to, and writes down that it answered.
class AnsweringWindow : public QWidget {
  public:
    AnsweringWindow(bool accepts, QStringList& journal) : accepts_(accepts), journal_(journal) {}

  protected:
    void closeEvent(QCloseEvent* event) override {
        journal_ << QStringLiteral("answered");
        event->setAccepted(accepts_);
    }

  private:
    bool accepts_;
    QStringList& journal_;
};

} // namespace

class OuterPlacementTest : public QObject {
    Q_OBJECT

  private slots:
    void aFramedWindowMatchesTheOuterRectangle();
    void anUnframedWindowKeepsTheControlsInside();
    void designIsAskedAgainOnlyWhenFirstShown();
    void onlyAnAcceptedCloseIsTold_data();
    void onlyAnAcceptedCloseIsTold();
};

void OuterPlacementTest::aFramedWindowMatchesTheOuterRectangle() {
    const QRect outer(30, 40, 300, 200);
    QWidget window;
    placeAt(&window, outer, QSize(10, 10));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The offscreen platform frames a window only once it is shown; the window is placed again
    // then, with the frame taken off the client area.
    QVERIFY(window.frameGeometry() != window.geometry());
    QCOMPARE(window.frameGeometry(), outer);
    QCOMPARE(window.minimumSize(), window.maximumSize());
}

void OuterPlacementTest::anUnframedWindowKeepsTheControlsInside() {
    QWidget window;
    placeAt(&window, QRect(30, 40, 300, 200), QSize(320, 150));
    QCOMPARE(window.size(), QSize(320, 200));
    QCOMPARE(window.pos(), QPoint(30, 40));
}

// A window's controls may measure differently once it is on screen: the design is asked again
// as the window is first shown, and not on later showings.
void OuterPlacementTest::designIsAskedAgainOnlyWhenFirstShown() {
    QWidget window;
    QRect designed(30, 40, 300, 200);
    new OuterPlacement(&window, [&designed] { return OuterDesign{designed, QSize(10, 10)}; });
    QCOMPARE(window.pos(), designed.topLeft());

    const QRect whenShown(50, 60, 280, 180);
    designed = whenShown;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.frameGeometry(), whenShown);

    window.hide();
    designed = QRect(70, 80, 260, 160);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.frameGeometry(), whenShown);
}

void OuterPlacementTest::onlyAnAcceptedCloseIsTold_data() {
    QTest::addColumn<bool>("accepts");
    QTest::addColumn<QStringList>("journal");
    // The window answers first, so that it may end its own work before the close is told.
    QTest::newRow("accepted") << true << QStringList{"answered", "closing"};
    QTest::newRow("refused") << false << QStringList{"answered"};
}

void OuterPlacementTest::onlyAnAcceptedCloseIsTold() {
    QFETCH(bool, accepts);
    QFETCH(QStringList, journal);
    QStringList seen;
    AnsweringWindow window(accepts, seen);
    auto* placement = new OuterPlacement(&window, [] {
        return OuterDesign{QRect(30, 40, 300, 200), QSize(10, 10)};
    });
    connect(placement, &OuterPlacement::closing, &window,
            [&seen] { seen << QStringLiteral("closing"); });
    window.show();

    QCOMPARE(window.close(), accepts);

    QCOMPARE(seen, journal);
    QCOMPARE(window.isVisible(), !accepts);
}

QTEST_MAIN(OuterPlacementTest)
#include "outer_placement_test.moc"
