#pragma once

#include "windows/services.hpp"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <vector>

namespace zintrova::test {

/// A recording stand-in for the desktop services: nothing modal ever opens, every call is
/// written down in order, and the answers to askText are scripted.
class FakeServices : public Services {
  public:
    FakeServices() = default;
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    struct Message {
        QString text;
        MessageStyle style;
        QPointer<QWidget> parent;
    };

    /// Every call in order, by name: "askText", "showMessage", "soundBeep", "openInEditor",
    /// "endProgram". Point it at a shared journal to interleave the calls with window events.
    QStringList* journal = &calls;
    QStringList calls;

    QStringList prompts;
    QList<Message> messages;
    QStringList openedPaths;
    /// The same, as the system's own paths.
    std::vector<std::filesystem::path> openedFiles;
    int beeps = 0;
    int endRequests = 0;

    /// askText hands these out front first; once they run out it answers "" as Cancel does.
    QStringList answers;
    /// Whether openInEditor succeeds; when it fails it gives editorFailure as the reason.
    bool editorStarts = true;
    QString editorFailure = QStringLiteral("No text editor is installed.");
    /// The late-failure callback of the last openInEditor that started; a test calls it to play
    /// an opener that fails after it started.
    std::function<void(const QString&)> editorFailsLater;
    /// Runs while a message is "up", before showMessage returns.
    std::function<void(const Message&)> onMessage;

    QString askText(QWidget*, const QString& prompt) override {
        *journal << QStringLiteral("askText");
        prompts << prompt;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

    void showMessage(QWidget* parent, const QString& text, MessageStyle style) override {
        *journal << QStringLiteral("showMessage");
        messages.append({text, style, parent});
        if (onMessage) {
            onMessage(messages.back());
        }
    }

    void soundBeep() override {
        *journal << QStringLiteral("soundBeep");
        ++beeps;
    }

    bool openInEditor(const std::filesystem::path& absolutePath, QString* reason,
                      std::function<void(const QString&)> failedLater) override {
        *journal << QStringLiteral("openInEditor");
        openedPaths << shownPath(absolutePath);
        openedFiles.push_back(absolutePath);
        if (!editorStarts && reason) {
            *reason = editorFailure;
        }
        editorFailsLater = editorStarts ? std::move(failedLater) : nullptr;
        return editorStarts;
    }

    void endProgram() override {
        *journal << QStringLiteral("endProgram");
        ++endRequests;
    }
};

} // namespace zintrova::test
