#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zintrova::test {

/// The text quoted for a failure message, with control and non-ASCII bytes as \xNN and a long
/// text cut after its first 60 bytes, so a failing row can be recognised.
inline std::string Shown(std::string_view text) {
    std::string shown = "\"";
    const std::size_t limit = 60;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7f) {
            shown += static_cast<char>(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    shown += "\"";
    if (text.size() > limit) {
        shown += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return shown;
}

} // namespace zintrova::test
