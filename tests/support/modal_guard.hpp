#pragma once

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>

namespace zintrova::test {

/// Watches for modal dialogs while a test runs. Expected ones go to the handlers given to
/// expect(), in order; any other is written down and rejected at once, so a test that opens a
/// dialog by mistake fails instead of hanging.
class ModalGuard {
  public:
    /// Receives the dialog and must close it before returning.
    using Handler = std::function<void(QWidget* dialog)>;

    ModalGuard() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    void expect(Handler handler) { expected_.push_back(std::move(handler)); }

    /// What each unexpected dialog was: its class, title and text.
    QStringList unexpected() const { return unexpected_; }
    /// How many expected dialogs never came.
    int missing() const { return static_cast<int>(expected_.size()); }

  private:
    void poll() {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            return;
        }
        if (!expected_.empty()) {
            Handler handler = std::move(expected_.front());
            expected_.pop_front();
            handler(dialog);
            return;
        }
        QString what = QString::fromLatin1(dialog->metaObject()->className()) +
                       QStringLiteral(" \"") + dialog->windowTitle() + QStringLiteral("\"");
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            for (const QLabel* label : box->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    what += QStringLiteral(": ") + label->text();
                }
            }
        }
        unexpected_ << what;
        if (auto* modal = qobject_cast<QDialog*>(dialog)) {
            modal->reject();
        } else {
            dialog->close();
        }
    }

    QTimer timer_;
    std::deque<Handler> expected_;
    QStringList unexpected_;
};

} // namespace zintrova::test
