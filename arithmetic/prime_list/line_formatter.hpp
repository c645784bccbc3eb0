#pragma once
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zintrova {

/// Writes the lines of the list, " <digits> \r\n", as fast as the sieve finds primes.
///
/// Consecutive primes share their leading digits, so the digits above the last four are kept
/// ready and only rebuilt when they change (about once per 500 lines near a billion).
class LineFormatter {
  public:
    /// Longest line: a space, the 20 digits of 2^64 - 1, a space, CR and LF.
    static constexpr std::size_t kMaxLine = 24;
    /// Append may store this many bytes past the line it returns; leave room for them.
    static constexpr std::size_t kSlack = 16;

    /// Writes the line for n at out and returns the end of that line.
    char* Append(char* out, std::uint64_t n) {
        if (n < 10000)
            return AppendShort(out, n);
        const std::uint64_t high = n / 10000;
        if (high != high_)
            SetHigh(high);
        std::memcpy(out, prefix_.data(), prefix_.size());
        return AppendLow(out + prefixLength_, n - high * 10000);
    }

    /// Writes the lines for base + offsets[i] for every set bit i of bits, lowest bit first, and
    /// stops before a number above last (setting pastLast). Returns the end of the last line.
    char* AppendEach(char* out, std::uint64_t base, std::uint64_t bits,
                     const std::array<std::uint8_t, 64>& offsets, std::uint64_t last,
                     bool& pastLast) {
        if (base < 10000) {
            for (; bits != 0; bits &= bits - 1) {
                const std::uint64_t n =
                    base + offsets[static_cast<unsigned>(std::countr_zero(bits))];
                if (n > last) {
                    pastLast = true;
                    break;
                }
                out = Append(out, n);
            }
            return out;
        }
        // The kept digits live in locals here: every store through out may alias the members,
        // which would otherwise be read back from memory after each line.
        std::uint64_t high = high_;
        std::size_t length = prefixLength_;
        std::array<char, 24> prefix = prefix_;
        for (; bits != 0; bits &= bits - 1) {
            const std::uint64_t n = base + offsets[static_cast<unsigned>(std::countr_zero(bits))];
            if (n > last) {
                pastLast = true;
                break;
            }
            const std::uint64_t nHigh = n / 10000;
            if (nHigh != high) {
                SetHigh(nHigh);
                high = nHigh;
                length = prefixLength_;
                prefix = prefix_;
            }
            std::memcpy(out, prefix.data(), prefix.size());
            out = AppendLow(out + length, n - nHigh * 10000);
        }
        return out;
    }

  private:
    static constexpr std::array<char, 200> kPairs = [] {
        std::array<char, 200> pairs{};
        for (int i = 0; i < 100; ++i) {
            pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
            pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
        }
        return pairs;
    }();

    // The last four digits, with leading zeros, and the end of the line.
    static char* AppendLow(char* out, std::uint64_t low) {
        const auto hundreds = static_cast<unsigned>(low / 100);
        const auto rest = static_cast<unsigned>(low % 100);
        std::memcpy(out, kPairs.data() + 2 * hundreds, 2);
        std::memcpy(out + 2, kPairs.data() + 2 * rest, 2);
        std::memcpy(out + 4, " \r\n", 4);
        return out + 7;
    }

    static char* AppendShort(char* out, std::uint64_t n) {
        *out++ = ' ';
        out = std::to_chars(out, out + 20, n).ptr;
        std::memcpy(out, " \r\n", 4);
        return out + 3;
    }

    void SetHigh(std::uint64_t high) {
        high_ = high;
        prefix_[0] = ' ';
        prefixLength_ = static_cast<std::size_t>(
            std::to_chars(prefix_.data() + 1, prefix_.data() + prefix_.size(), high).ptr -
            prefix_.data());
    }

    std::uint64_t high_ = 0; // 0 never matches, since short numbers take the other path
    std::size_t prefixLength_ = 0;
    std::array<char, 24> prefix_{};
};

} // namespace zintrova
