#pragma once

#include <QString>
#include <filesystem>
#include <functional>

namespace zintrova {

/// Hands the file to the desktop, which opens it in the user's text editor, and returns at once.
/// Gives false, with a sentence for the user in *reason, when nothing could be started. Where
/// the desktop's opener is a program of its own (xdg-open), it is watched for a few seconds: one
/// that fails in that time calls failedLater with its own words, shortened to a sensible length,
/// on the window's thread. Neither the opener nor the editor it starts depends on this program
/// afterwards: they may outlive it, whatever they write.
bool openWithDesktop(const std::filesystem::path& absolutePath, QString* reason,
                     std::function<void(const QString&)> failedLater);

} // namespace zintrova
