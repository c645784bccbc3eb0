#pragma once

#include <QPointer>

namespace zintrova {

class CreditWindow;
class PrimeCheckWindow;
class Services;

/// Owns the program's two windows: loads them when they are needed and forgets each one as it
/// closes. Windows delete themselves on close, so a window loaded again starts afresh.
class Program {
  public:
    explicit Program(Services& services);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    /// The loaded main window; a fresh one when none is loaded.
    PrimeCheckWindow* loadMainWindow();
    /// Loads the main window if need be, shows it in its normal state (not minimised or
    /// maximised), brings it to the front and activates it.
    void showMainWindow();
    /// Shows the credits window beside the main window, not modal; while one is open, brings that
    /// one forward instead of opening another.
    void showCredits();

    PrimeCheckWindow* mainWindow() const;
    CreditWindow* creditWindow() const;

  private:
    void returnFromCredits();

    Services& services_;
    QPointer<PrimeCheckWindow> main_;
    QPointer<CreditWindow> credits_;
};

} // namespace zintrova
