#include "arithmetic/prime_list_file.hpp"

#include <random>

namespace zintrova {

namespace {

constexpr std::size_t kRandomChars = 6;

} // namespace

void PrimeListFile::Fail(int error) {
    int none = 0;
    error_.compare_exchange_strong(none, error);
}

std::string PrimeListFile::NewTempName() const {
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::string name = TempPrefix(name_);
    for (std::size_t i = 0; i < kRandomChars; ++i)
        name += kChars[pick(device)];
    return name;
}

// Compared in the system's own encoding of names, so that no other file's name is converted.
bool PrimeListFile::IsTempName(const std::filesystem::path& entry) const {
    const std::filesystem::path prefix = TempPrefix(name_);
    return entry.native().size() == prefix.native().size() + kRandomChars &&
           entry.native().starts_with(prefix.native());
}

} // namespace zintrova
