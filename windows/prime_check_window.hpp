#pragma once

#include "windows/services.hpp"

#include <QMainWindow>

class QAction;
class QPushButton;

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

    /// Remembers where the list just completed was written and makes View usable.
    void setListPath(const QString& absolutePath);
    QString listPath() const;

  signals:
    /// The user chose About.
    void aboutRequested();
    /// The window accepted a close and is about to go.
    void closing();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private slots:
    void runCheckCommand();
    void runGenerateCommand();
    void viewList();

  private:
    void buildMenu();
    void buildButtons();
    void placeOnScreen();

    Services& services_;
    QPushButton* cmdGenerate_ = nullptr;
    QPushButton* cmdWilson_ = nullptr;
    QAction* mnuView_ = nullptr;
    QString listPath_;
    bool placedWhenShown_ = false;
};
