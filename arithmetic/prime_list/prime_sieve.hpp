#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zintrova {

/// Segmented sieve of Eratosthenes on a mod-30 wheel: one byte stands for the 30 numbers
/// 30k + 1 ... 30k + 29, one bit for each residue coprime to 30. Multiples of 2, 3 and 5 are
/// never stored, so 2, 3 and 5 themselves are left to the caller.
///
/// The range is cut into cache-sized segments, sieved one at a time; memory stays at one segment
/// plus the sieving primes up to the square root of the last number. Consecutive segments are
/// cheapest, but any segment can be sieved next, so that threads can share out the segments.
class PrimeSieve {
  public:
    /// Numbers that one bit of the wheel stands for, in bit order.
    static constexpr std::array<std::uint8_t, 8> kResidues = {1, 7, 11, 13, 17, 19, 23, 29};
    /// Sized to the first-level data cache, where crossing off is fastest.
    static constexpr std::size_t kSegmentBytes = 32 * 1024;
    /// How many numbers one segment stands for.
    static constexpr std::uint64_t kSegmentSpan = 30 * kSegmentBytes;

    /// Prepares to find the primes p with 7 <= p <= last.
    explicit PrimeSieve(std::uint64_t last);

    /// Number of segments up to the last number.
    std::uint64_t Segments() const { return lastByte_ / kSegmentBytes + 1; }
    /// Sieves segment `index`, the numbers from index * kSegmentSpan on.
    void Sieve(std::uint64_t index);

    /// 64-bit words of the current segment; bit i of word w stands for the number
    /// WordBase(w) + kBitOffsets[i].
    std::size_t Words() const { return segmentBytes_ / 8; }
    std::uint64_t Word(std::size_t w) const {
        std::uint64_t word;
        std::memcpy(&word, segment_.data() + w * 8, sizeof word);
        return word;
    }
    std::uint64_t WordBase(std::size_t w) const { return 30 * (low_ + w * 8); }
    static constexpr std::array<std::uint8_t, 64> kBitOffsets = [] {
        std::array<std::uint8_t, 64> offsets{};
        for (std::size_t i = 0; i < 64; ++i)
            offsets[i] = static_cast<std::uint8_t>((i / 8) * 30 + kResidues[i % 8]);
        return offsets;
    }();

    /// The largest number the sieve accepts; above it the arithmetic of a segment could wrap.
    static constexpr std::uint64_t kLargestLast = UINT64_MAX - (UINT64_C(1) << 40);

  private:
    struct SievingPrime {
        std::uint64_t pos;   // byte of the next multiple, relative to the current segment
        std::uint32_t q;     // p / 30
        std::uint8_t rIndex; // index of p % 30 in kResidues
        std::uint8_t wheel;  // index of (next multiple / p) % 30 in kResidues
    };

    void MoveTo(std::uint64_t low);
    void PreSieve();
    void CrossOff();

    std::uint64_t last_;
    std::uint64_t lastByte_;
    std::uint64_t low_ = 0; // first byte of the current segment
    std::size_t segmentBytes_ = 0;
    std::uint64_t next_ = 0; // the segment the sieving primes are positioned for
    std::vector<std::uint8_t> segment_;
    std::vector<SievingPrime> primes_;
    std::size_t active_ = 0; // primes_[0, active_) have reached the current segment
    std::vector<std::vector<std::uint8_t>> patterns_;
};

} // namespace zintrova
