#pragma once

#include "arithmetic/prime_list/prime_list.hpp"
#include "arithmetic/verdict/primality.hpp"
#include "windows/background_job.hpp"
#include "windows/services.hpp"

#include <QMainWindow>
#include <filesystem>

class QAction;
class QPushButton;
class QShortcut;
class QTimer;

namespace zintrova {

struct OuterDesign;
class PacedProgressBar;

/// The working window: the two command buttons and the File menu.
class PrimeCheckWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit PrimeCheckWindow(Services& services, QWidget* parent = nullptr);

    /// Shows the busy state: the busy caption, then hides cmdGenerate, then cmdWilson.
    void enterBusy();
    /// Puts the title text back as the caption.
    void restoreCaption();
    /// Shows cmdWilson, then cmdGenerate.
    void restoreButtons();
    /// The whole way back to idle: restoreCaption(), then restoreButtons().
    void leaveBusy();

    /// Remembers where the list just completed was written and makes View usable. The path is
    /// kept as the system gives it, whatever the encoding of its names.
    void setListPath(const std::filesystem::path& absolutePath);
    void setListPath(const QString& absolutePath);
    /// The path View opens, as the user reads it.
    QString listPath() const;

  signals:
    /// The user chose About.
    void aboutRequested();
    /// The window accepted a close and is about to go.
    void closing();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private slots:
    void runCheckCommand();
    void runGenerateCommand();
    void viewList();

  private:
    void buildMenu();
    void buildButtons();
    void buildWorkControls();
    OuterDesign outerDesign() const;
    /// Sets the caption, and tells assistive tools of it: they hear a changed title only when
    /// told, and read a minimised window's name from its icon text.
    void setCaption(const QString& caption);

    /// Shows the progress bar and the Cancel button, which takes the keyboard.
    void showWork();
    /// Shows the measured bar and Cancel only if the work is still running after a short while,
    /// so that quick work never flashes them.
    void showWorkIfSlow();
    void hideWork();
    /// Asks the running work to stop. A verdict that still comes is not shown; a list that was
    /// complete before the stop took hold is in place, and is told as written.
    void cancelWork();
    void finishCheck(const QString& typed, Verdict verdict);
    void finishGenerate(const ListResult& result);

    Services& services_;
    QPushButton* cmdGenerate_ = nullptr;
    QPushButton* cmdWilson_ = nullptr;
    QAction* mnuView_ = nullptr;
    PacedProgressBar* prgWork_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QShortcut* escape_ = nullptr;
    QTimer* workDelay_ = nullptr;
    std::filesystem::path listPath_;
    // Last member: it stops and waits for the work before anything the work reports to goes.
    BackgroundJob job_{this};
};

} // namespace zintrova
