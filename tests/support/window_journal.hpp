#pragma once

#include <QEvent>
#include <QStringList>
#include <QWidget>

namespace zintrova::test {

/// Writes down, in order, the visible changes of the widgets it watches: "caption:<text>" when a
/// window's title changes, "show:<objectName>" and "hide:<objectName>" when a widget is shown or
/// hidden, even inside a window that is not on screen.
class WindowJournal : public QObject {
  public:
    explicit WindowJournal(QStringList& journal) : journal_(journal) {}

    void watch(QWidget* widget) { widget->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::WindowTitleChange:
            journal_ << QStringLiteral("caption:") + widget->windowTitle();
            break;
        case QEvent::ShowToParent:
            journal_ << QStringLiteral("show:") + widget->objectName();
            break;
        case QEvent::HideToParent:
            journal_ << QStringLiteral("hide:") + widget->objectName();
            break;
        default:
            break;
        }
        return false;
    }

  private:
    QStringList& journal_;
};

} // namespace zintrova::test
