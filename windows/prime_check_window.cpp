#include "windows/prime_check_window.hpp"

#include "windows/fonts.hpp"
#include "windows/identity.hpp"
#include "windows/outer_placement.hpp"
#include "windows/paced_progress_bar.hpp"
#include "windows/twips.hpp"

#include <QAccessible>
#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace zintrova {

namespace {

constexpr TwipsRect kWindow{1200, 1995, 6435, 3555};
constexpr TwipsRect kGenerateButton{1200, 840, 4095, 855};
constexpr TwipsRect kCheckButton{1200, 1680, 4095, 855};
// While work runs, the progress bar stands where the buttons were and Cancel below it.
constexpr TwipsRect kProgressBar{1200, 1080, 4095, 375};
constexpr TwipsRect kCancelButton{2640, 1680, 1215, 615};
constexpr qreal kButtonPoints = 13.5;
const QColor kBackground(0xE0, 0xE0, 0xE0);
// Work that is still running after this long shows its progress and Cancel.
constexpr int kWorkShownAfterMs = 300;

/// The designed light grey with dark text on it. A dark desktop theme would otherwise keep the
/// grey but bring its own near-white text, and the menu title could not be read.
QPalette designedPalette() {
    QPalette palette(kBackground, kBackground);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, Qt::black);
        palette.setColor(group, QPalette::ButtonText, Qt::black);
        palette.setColor(group, QPalette::Text, Qt::black);
        palette.setColor(group, QPalette::Base, Qt::white);
    }
    return palette;
}

QString busyCaption() {
    return QStringLiteral("Thinking...please wait.");
}

} // namespace

PrimeCheckWindow::PrimeCheckWindow(Services& services, QWidget* parent)
    : QMainWindow(parent), services_(services) {
    setObjectName(QStringLiteral("frmPrimeCheck"));
    setCaption(titleText());
    setWindowIcon(programIcon());
    // The window cannot be resized, so its title bar offers no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setPalette(designedPalette());
    setAutoFillBackground(true);

    buildMenu();
    buildButtons();
    buildWorkControls();
    auto* placement = new OuterPlacement(this, [this] { return outerDesign(); });
    connect(placement, &OuterPlacement::closing, this, &PrimeCheckWindow::closing);
}

void PrimeCheckWindow::buildMenu() {
    // Set on the menu bar itself: a desktop theme may give menu bars a palette of their own.
    menuBar()->setPalette(palette());
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));

    mnuView_ =
        file->addAction(QStringLiteral("&View primes.txt"), this, &PrimeCheckWindow::viewList);
    mnuView_->setObjectName(QStringLiteral("mnuView"));
    mnuView_->setEnabled(false);

    QAction* about =
        file->addAction(QStringLiteral("&About"), this, &PrimeCheckWindow::aboutRequested);
    about->setObjectName(QStringLiteral("mnuAbout"));

    file->addSeparator()->setObjectName(QStringLiteral("mnuSeperator"));

    QAction* exit =
        file->addAction(QStringLiteral("&Exit"), this, [this] { services_.endProgram(); });
    exit->setObjectName(QStringLiteral("mnuExit"));
}

void PrimeCheckWindow::buildButtons() {
    auto* client = new QWidget(this);
    setCentralWidget(client);
    const qreal dpi = logicalDpi(this);
    const QFont font = legacyFont(kButtonPoints);

    auto makeButton = [&](const char* name, const QString& caption, const TwipsRect& place) {
        auto* button = new QPushButton(caption, client);
        button->setObjectName(QLatin1String(name));
        button->setFont(font);
        button->setGeometry(twipsToPixels(place, dpi));
        // Return presses the focused button, as Enter does on the classic desktop.
        button->setAutoDefault(true);
        return button;
    };
    cmdGenerate_ = makeButton("cmdGenerate", QStringLiteral("&Generate Primes"), kGenerateButton);
    cmdWilson_ =
        makeButton("cmdWilson", QStringLiteral("&Check a Number for Primality"), kCheckButton);
    connect(cmdGenerate_, &QPushButton::clicked, this, &PrimeCheckWindow::runGenerateCommand);
    connect(cmdWilson_, &QPushButton::clicked, this, &PrimeCheckWindow::runCheckCommand);

    setTabOrder(cmdWilson_, cmdGenerate_);
    cmdWilson_->setFocus();
}

void PrimeCheckWindow::buildWorkControls() {
    const qreal dpi = logicalDpi(this);
    prgWork_ = new PacedProgressBar(centralWidget());
    prgWork_->setObjectName(QStringLiteral("prgWork"));
    prgWork_->setGeometry(twipsToPixels(kProgressBar, dpi));
    prgWork_->setTextVisible(false);
    prgWork_->hide();

    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), centralWidget());
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setGeometry(twipsToPixels(kCancelButton, dpi));
    cmdCancel_->hide();
    connect(cmdCancel_, &QPushButton::clicked, this, &PrimeCheckWindow::cancelWork);

    // Esc stops the work from its first moment, before Cancel shows.
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, &PrimeCheckWindow::cancelWork);

    workDelay_ = new QTimer(this);
    workDelay_->setSingleShot(true);
    workDelay_->setInterval(kWorkShownAfterMs);
    connect(workDelay_, &QTimer::timeout, this, [this] {
        if (job_.running()) {
            showWork();
        }
    });
}

void PrimeCheckWindow::showWorkIfSlow() {
    escape_->setEnabled(true);
    workDelay_->start();
}

void PrimeCheckWindow::cancelWork() {
    if (!job_.running()) {
        return;
    }
    job_.requestStop();
}

void PrimeCheckWindow::showWork() {
    escape_->setEnabled(true);
    prgWork_->setRange(0, 1000);
    prgWork_->restart();
    prgWork_->show();
    cmdCancel_->show();
    cmdCancel_->setFocus();
}

void PrimeCheckWindow::hideWork() {
    workDelay_->stop();
    escape_->setEnabled(false);
    prgWork_->hide();
    cmdCancel_->hide();
}

OuterDesign PrimeCheckWindow::outerDesign() const {
    const QRect buttons = cmdGenerate_->geometry().united(cmdWilson_->geometry());
    return {twipsToPixels(kWindow, logicalDpi(this)),
            QSize(buttons.right() + 1, menuBar()->sizeHint().height() + buttons.bottom() + 1)};
}

void PrimeCheckWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        // A closed window leaves no work behind: a list being written is dropped, the old one
        // kept.
        job_.stopAndWait();
    }
}

void PrimeCheckWindow::setCaption(const QString& caption) {
    setWindowTitle(caption);
    setWindowIconText(caption);
    // A window not yet shown is read afresh when it shows.
    if (isVisible()) {
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
}

void PrimeCheckWindow::enterBusy() {
    setCaption(busyCaption());
    cmdGenerate_->hide();
    cmdWilson_->hide();
    // Where no other control can take it, Qt leaves the focus on the hidden button, and a screen
    // reader would never hear it come back.
    if (QWidget* focused = focusWidget(); focused && !focused->isVisible()) {
        focused->clearFocus();
    }
}

void PrimeCheckWindow::restoreCaption() {
    setCaption(titleText());
}

void PrimeCheckWindow::restoreButtons() {
    cmdWilson_->show();
    cmdGenerate_->show();
    // The busy state took the keyboard focus away; it comes back where the window starts.
    cmdWilson_->setFocus();
}

void PrimeCheckWindow::leaveBusy() {
    restoreCaption();
    restoreButtons();
}

void PrimeCheckWindow::setListPath(const std::filesystem::path& absolutePath) {
    listPath_ = absolutePath;
    mnuView_->setEnabled(true);
}

void PrimeCheckWindow::setListPath(const QString& absolutePath) {
    setListPath(std::filesystem::path(absolutePath.toStdU16String()));
}

QString PrimeCheckWindow::listPath() const {
    return shownPath(listPath_);
}

void PrimeCheckWindow::viewList() {
    // The opener may report its failure after this window has gone.
    const QPointer<PrimeCheckWindow> self(this);
    const auto tell = [self](const QString& reason) {
        if (self) {
            self->services_.showMessage(
                self,
                QStringLiteral("The prime list could not be opened in a text editor.\n\n%1")
                    .arg(reason),
                MessageStyle::Exclamation);
        }
    };
    QString reason;
    if (!services_.openInEditor(listPath_, &reason, tell)) {
        tell(reason);
    }
}

} // namespace zintrova
