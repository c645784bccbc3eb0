#include "windows/wrapping_text.hpp"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <limits>

namespace zintrova {

namespace {

QString withLineSeparators(QString text) {
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

/// Lays the text out in lines of the given width; gives the height of them all.
qreal layOut(QTextLayout& layout, qreal width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

} // namespace

WrappingText::WrappingText(const QString& text, int widestLine, QWidget* parent)
    : QLabel(text, parent), shown_(withLineSeparators(text)), widestLine_(widestLine) {
    // Gives the label a height-for-width size policy, which the message box's layout asks.
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
}

int WrappingText::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    QTextLayout layout(shown_, font());
    return qCeil(layOut(layout, width - m.left() - m.right())) + m.top() + m.bottom();
}

QSize WrappingText::sizeHint() const {
    const QMargins m = contentsMargins();
    const int width = qMin(naturalWidth(), widestLine_) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

void WrappingText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QTextLayout layout(shown_, font());
    const QRect box = contentsRect();
    layOut(layout, box.width());
    layout.draw(&painter, box.topLeft());
}

int WrappingText::naturalWidth() const {
    QTextLayout layout(shown_, font());
    layOut(layout, std::numeric_limits<int>::max() / 4);
    qreal widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        widest = qMax(widest, layout.lineAt(i).naturalTextWidth());
    }
    return qCeil(widest);
}

int widestMessageLine(const QWidget* parent) {
    const QScreen* screen = parent ? parent->screen() : nullptr;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const int available = screen ? screen->availableGeometry().width() : 640;
    return qMax(120, qMin(available / 2, available - 160));
}

} // namespace zintrova
