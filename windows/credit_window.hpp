#pragma once

#include <QWidget>

namespace zintrova {

struct OuterDesign;

/// Names the program, its version and its maker; its OK button returns to the main window.
class CreditWindow : public QWidget {
    Q_OBJECT

  public:
    explicit CreditWindow(QWidget* parent = nullptr);

  signals:
    /// The user pressed OK; whoever owns the windows takes it from there.
    void okClicked();
    /// The window accepted a close and is about to go.
    void closing();

  private:
    OuterDesign outerDesign() const;
};

} // namespace zintrova
