#include "windows/program.hpp"

#include "windows/credit_window.hpp"
#include "windows/prime_check_window.hpp"

namespace zintrova {

Program::Program(Services& services) : services_(services) {}

Program::~Program() {
    // Exit ends the event loop with the windows still open; they go with the program.
    delete credits_.data();
    delete main_.data();
}

PrimeCheckWindow* Program::loadMainWindow() {
    if (main_) {
        return main_;
    }
    main_ = new PrimeCheckWindow(services_);
    main_->setAttribute(Qt::WA_DeleteOnClose);
    // A closed window lingers until its deferred deletion; it counts as unloaded at once.
    QObject::connect(main_, &PrimeCheckWindow::closing, [this] { main_ = nullptr; });
    QObject::connect(main_, &PrimeCheckWindow::aboutRequested, [this] { showCredits(); });
    return main_;
}

namespace {

/// Shows the window in its normal state, whether it was hidden, minimised or maximised, in front
/// of the others and taking the keyboard.
void bringBack(QWidget* window) {
    window->setWindowState(window->windowState() &
                           ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void Program::showMainWindow() {
    bringBack(loadMainWindow());
}

void Program::showCredits() {
    if (!credits_) {
        credits_ = new CreditWindow;
        credits_->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(credits_, &CreditWindow::closing, [this] { credits_ = nullptr; });
        QObject::connect(credits_, &CreditWindow::okClicked, [this] { returnFromCredits(); });
    }
    bringBack(credits_);
}

void Program::returnFromCredits() {
    CreditWindow* credits = credits_;
    // Hidden before it closes, so its closing never counts as the last window going while the
    // main window is still to come.
    credits->hide();
    credits->close();
    showMainWindow();
}

PrimeCheckWindow* Program::mainWindow() const {
    return main_;
}

CreditWindow* Program::creditWindow() const {
    return credits_;
}

} // namespace zintrova
