#include "windows/credit_window.hpp"

#include "windows/fonts.hpp"
#include "windows/identity.hpp"
#include "windows/maker.hpp"
#include "windows/outer_placement.hpp"
#include "windows/twips.hpp"

#include <QLabel>
#include <QPushButton>

namespace zintrova {

namespace {

constexpr TwipsRect kWindow{2235, 1470, 4215, 4320};
constexpr qreal kWindowPoints = 8.25;
constexpr qreal kSmallestPoints = 6.0;

constexpr TwipsRect kOkButton{1560, 3360, 1215, 855};
constexpr qreal kOkPoints = 9.75;

struct LabelDesign {
    const char* name;
    QString text;
    TwipsRect place;
    QFont font;
};

QString caption() {
    return QString(9, QLatin1Char(' ')) + QString::fromUtf8(maker::kNotice);
}

QString contactLine() {
    return QString::fromUtf8(maker::kEmail) + QStringLiteral("  ") + QString::fromUtf8(maker::kWeb);
}

} // namespace

CreditWindow::CreditWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmCredit"));
    setWindowTitle(caption());
    setWindowIcon(programIcon());
    setFont(legacyFont(kWindowPoints));
    const qreal dpi = logicalDpi(this);

    // The button is created first so that it leads the tab order; the labels follow in the
    // order title, description, maker, contact, version.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setGeometry(twipsToPixels(kOkButton, dpi));
    ok->setFont(legacyFont(kOkPoints));
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &CreditWindow::okClicked);

    const LabelDesign labels[] = {
        {"lblEDR", titleText(), {600, 240, 3015, 615}, legacyFont(22.5, true)},
        {"lblDesc",
         QStringLiteral("A freeware 32-bit math application designed by"),
         {1080, 1320, 2055, 735},
         legacyFont(9.75)},
        {"lblAuthor",
         QString::fromUtf8(maker::kName),
         {480, 2160, 3375, 375},
         legacyFont(17.25, true, true)},
        {"lblEmail", contactLine(), {960, 2640, 2415, 495}, font()},
        {"lblVersion", QStringLiteral("Version 1.0 "), {1440, 840, 1215, 255}, font()},
    };
    for (const LabelDesign& design : labels) {
        auto* label = new QLabel(design.text, this);
        label->setObjectName(QLatin1String(design.name));
        label->setGeometry(twipsToPixels(design.place, dpi));
        label->setFont(design.font);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        shrinkToFit(label, kSmallestPoints);
    }

    ok->setFocus();
    auto* placement = new OuterPlacement(this, [this] { return outerDesign(); });
    connect(placement, &OuterPlacement::closing, this, &CreditWindow::closing);
}

OuterDesign CreditWindow::outerDesign() const {
    QRect controls;
    for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        controls |= child->geometry();
    }
    return {twipsToPixels(kWindow, logicalDpi(this)),
            QSize(controls.right() + 1, controls.bottom() + 1)};
}

} // namespace zintrova
