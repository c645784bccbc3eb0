#pragma once
// PARI/GP as the tests' oracle: a script in, one line a printed value out.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace zintrova::test {

inline std::vector<std::string> AskGp(const std::string& gp, const std::string& script) {
    namespace fs = std::filesystem;
    static int asked = 0;
    const fs::path file = fs::temp_directory_path() / ("zintrova-gp-" + std::to_string(::getpid()) +
                                                       "-" + std::to_string(asked++));
    std::ofstream(file) << script << "\nquit\n";
    const std::string command = gp + " -q -f --default parisize=64M --default parisizemax=1G < " +
                                file.string() + " 2>/dev/null";
    std::vector<std::string> lines;
    if (FILE* out = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        std::string line;
        while (std::fgets(buffer, sizeof buffer, out) != nullptr) {
            line += buffer;
            if (!line.empty() && line.back() == '\n') {
                line.pop_back();
                lines.push_back(line);
                line.clear();
            }
        }
        ::pclose(out);
    }
    fs::remove(file);
    return lines;
}

} // namespace zintrova::test
