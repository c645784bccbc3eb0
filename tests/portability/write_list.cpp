// Writes the prime list below a bound into a folder: the cross-compiled check links it, and on
// Windows it runs the list file's Win32 side by hand.
//   write_list FOLDER BOUND
#include "arithmetic/prime_list/prime_list.hpp"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_list FOLDER BOUND\n");
        return 2;
    }
    const zintrova::ListResult result =
        zintrova::WritePrimeList(argv[1], std::strtod(argv[2], nullptr), {}, [](double done) {
            std::fprintf(stderr, "\r%3.0f %%", 100 * done);
        });
    const std::string_view status = zintrova::ToString(result.status);
    std::printf("\n%.*s %s\n", static_cast<int>(status.size()), status.data(),
                result.reason.c_str());
    return result.status == zintrova::ListResult::Status::Written ? 0 : 1;
}
