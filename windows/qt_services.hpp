#pragma once

#include "windows/services.hpp"

namespace zintrova {

/// The services as the desktop provides them through Qt.
class QtServices : public Services {
  public:
    QString askText(QWidget* parent, const QString& prompt) override;
    void showMessage(QWidget* parent, const QString& text, MessageStyle style) override;
    void soundBeep() override;
    bool openInEditor(const std::filesystem::path& absolutePath, QString* reason,
                      std::function<void(const QString&)> failedLater) override;
    void endProgram() override;
};

} // namespace zintrova
