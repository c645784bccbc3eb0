#include "windows/shortened_field_text.hpp"

#include "windows/shortened_text.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

namespace zintrova {

ShortenedFieldText::ShortenedFieldText(QLineEdit* field)
    : QObject(field), field_(field), label_(new QLabel(field)),
      plainMinimumWidth_(field->minimumWidth()) {
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setTextFormat(Qt::PlainText);
    label_->hide();
}

const ShortenedFieldText* ShortenedFieldText::of(const QLineEdit* field) {
    for (QObject* child : field->children()) {
        if (auto* shortened = dynamic_cast<ShortenedFieldText*>(child)) {
            return shortened;
        }
    }
    return nullptr;
}

bool ShortenedFieldText::isShortened() const {
    return field_->echoMode() != QLineEdit::Normal;
}

QString ShortenedFieldText::text() const {
    return label_->text();
}

int ShortenedFieldText::placeAt(const QPoint& at) const {
    QTextLayout layout(label_->text(), label_->font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const int x = label_->mapFrom(field_, at).x() - label_->contentsRect().left();
    return line.xToCursor(x);
}

QRect ShortenedFieldText::characterRect(int place) const {
    QTextLayout layout(label_->text(), label_->font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const int left = int(line.cursorToX(place));
    const int right = int(line.cursorToX(place + 1));
    const QRect box = label_->contentsRect();
    const int height = label_->fontMetrics().height();
    const QRect inLabel(box.left() + left, box.center().y() - height / 2, right - left, height);
    return inLabel.translated(label_->pos());
}

void ShortenedFieldText::prepare(const QString& coming) {
    if (coming.size() > kLongestLaidOut) {
        field_->setEchoMode(QLineEdit::NoEcho);
    }
}

void ShortenedFieldText::follow() {
    const QString& text = field_->text();
    if (text.size() > kLongestLaidOut) {
        if (field_->echoMode() == QLineEdit::Normal) {
            field_->setEchoMode(QLineEdit::NoEcho);
        }
        label_->setText(shortenedText(text));
        // Wide enough for the whole shortened form, the length at its end above all; the dialog
        // grows with the field.
        const int needed = field_->width() - textBox().width() +
                           label_->fontMetrics().horizontalAdvance(label_->text()) + 2;
        field_->setMinimumWidth(qMax(plainMinimumWidth_, needed));
        label_->setGeometry(textBox());
        label_->show();
    } else if (field_->echoMode() == QLineEdit::NoEcho) {
        label_->hide();
        field_->setMinimumWidth(plainMinimumWidth_);
        field_->setEchoMode(QLineEdit::Normal);
    }
}

bool ShortenedFieldText::paint() {
    if (!label_->isVisible()) {
        return false;
    }
    QStyleOptionFrame panel;
    panel.initFrom(field_);
    panel.rect = field_->contentsRect();
    panel.lineWidth =
        field_->hasFrame()
            ? field_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, field_)
            : 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    if (field_->isReadOnly()) {
        panel.state |= QStyle::State_ReadOnly;
    }
    QPainter painter(field_);
    field_->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, field_);
    return true;
}

void ShortenedFieldText::fit() {
    label_->setGeometry(textBox());
}

QRect ShortenedFieldText::textBox() const {
    return field_->rect().marginsRemoved(field_->textMargins()).adjusted(3, 1, -3, -1);
}

} // namespace zintrova
