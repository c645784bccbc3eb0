#pragma once
// The processes that are children of this one, from /proc: a prover that outlived its proof, and
// what it was started with. Linux only.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace zintrova::test {

inline std::vector<pid_t> ChildProcesses() {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid())
            children.push_back(std::stoi(name));
    }
    return children;
}

/// A process's command line, its arguments apart by spaces; empty once it has gone.
inline std::string CommandLine(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string line;
    for (std::string argument; std::getline(in, argument, '\0');)
        line += (line.empty() ? "" : " ") + argument;
    return line;
}

} // namespace zintrova::test
