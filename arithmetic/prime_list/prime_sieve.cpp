#include "arithmetic/prime_list/prime_sieve.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zintrova {

namespace {

using Residues = std::array<std::uint8_t, 8>;
constexpr Residues kR = PrimeSieve::kResidues;

// Steps between consecutive wheel numbers 1, 7, 11, 13, 17, 19, 23, 29, 31.
constexpr std::array<std::uint8_t, 8> kGaps = {6, 4, 2, 4, 2, 4, 6, 2};

constexpr unsigned ResidueIndex(unsigned residue) {
    for (unsigned i = 0; i < 8; ++i)
        if (kR[i] == residue)
            return i;
    return 8;
}

// For a prime p = 30q + r and its multiple p*m with m = 30k + w, the multiple lies in byte
// q*m + r*k + floor(r*w/30) at the bit of (r*w) % 30. Only the floor term and the bit depend on r
// and w, so each of the eight classes of r gets a small constant table.
struct WheelTable {
    std::array<std::uint8_t, 8> mask;  // clears the bit of (r * w_j) % 30
    std::array<std::uint8_t, 8> carry; // byte step from w_j to w_{j+1} beyond q * gap
    std::array<std::uint8_t, 8> start; // byte of w_j beyond q * (w_j - 1), from w_0 = 1
};

constexpr std::array<WheelTable, 8> kTables = [] {
    std::array<WheelTable, 8> tables{};
    for (unsigned a = 0; a < 8; ++a) {
        const unsigned r = kR[a];
        for (unsigned j = 0; j < 8; ++j) {
            const unsigned w = kR[j];
            const unsigned nextW = j == 7 ? 31 : kR[j + 1];
            tables[a].mask[j] = static_cast<std::uint8_t>(~(1u << ResidueIndex(r * w % 30)));
            tables[a].carry[j] = static_cast<std::uint8_t>(r * nextW / 30 - r * w / 30);
            tables[a].start[j] = static_cast<std::uint8_t>(r * w / 30);
        }
    }
    return tables;
}();

// Crosses off the multiples of one prime inside a segment of `size` bytes. Whole turns of the
// wheel are unrolled with constant masks; a partial turn at either end goes step by step.
template <unsigned A, typename Prime>
void CrossOffPrime(std::uint8_t* s, std::uint64_t size, Prime& prime) {
    constexpr WheelTable t = kTables[A];
    const std::uint64_t q = prime.q;
    std::uint64_t i = prime.pos;
    unsigned j = prime.wheel;
    for (; j != 0; j = (j + 1) & 7) {
        if (i >= size) {
            prime.pos = i - size;
            prime.wheel = static_cast<std::uint8_t>(j);
            return;
        }
        s[i] &= t.mask[j];
        i += q * kGaps[j] + t.carry[j];
    }
    const std::uint64_t p = 30 * q + kR[A];
    const std::uint64_t o1 = q * 6 + t.start[1];
    const std::uint64_t o2 = q * 10 + t.start[2];
    const std::uint64_t o3 = q * 12 + t.start[3];
    const std::uint64_t o4 = q * 16 + t.start[4];
    const std::uint64_t o5 = q * 18 + t.start[5];
    const std::uint64_t o6 = q * 22 + t.start[6];
    const std::uint64_t o7 = q * 28 + t.start[7];
    for (; i + o7 < size; i += p) {
        s[i] &= t.mask[0];
        s[i + o1] &= t.mask[1];
        s[i + o2] &= t.mask[2];
        s[i + o3] &= t.mask[3];
        s[i + o4] &= t.mask[4];
        s[i + o5] &= t.mask[5];
        s[i + o6] &= t.mask[6];
        s[i + o7] &= t.mask[7];
    }
    for (; i < size; j = (j + 1) & 7) {
        s[i] &= t.mask[j];
        i += q * kGaps[j] + t.carry[j];
    }
    prime.pos = i - size;
    prime.wheel = static_cast<std::uint8_t>(j);
}

// The small primes are crossed off by copying a repeating byte pattern instead: a product of
// primes coprime to 30 is also the pattern's period in bytes.
constexpr std::array<std::array<unsigned, 3>, 3> kPreSieveGroups = {{
    {7, 11, 13},
    {17, 19, 23},
    {29, 31, 1},
}};
constexpr std::uint32_t kFirstSievingPrime = 37;

std::vector<std::uint8_t> MakePattern(const std::array<unsigned, 3>& group) {
    std::size_t period = 1;
    for (unsigned p : group)
        period *= p;
    std::vector<std::uint8_t> pattern(period, 0xFF);
    for (std::size_t k = 0; k < period; ++k)
        for (unsigned i = 0; i < 8; ++i)
            for (unsigned p : group)
                if (p > 1 && (30 * k + kR[i]) % p == 0)
                    pattern[k] &= static_cast<std::uint8_t>(~(1u << i));
    return pattern;
}

std::uint64_t SquareRootFloor(std::uint64_t n) {
    constexpr std::uint64_t kMax = UINT32_MAX; // its square still fits in 64 bits
    auto r = std::min(kMax, static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n))));
    while (r * r > n)
        --r;
    while (r < kMax && (r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

// Distance from m to the next number coprime to 30, by m % 30.
constexpr std::array<std::uint8_t, 30> kToCoprime = [] {
    std::array<std::uint8_t, 30> distance{};
    for (unsigned m = 0; m < 30; ++m) {
        unsigned d = 0;
        while (ResidueIndex((m + d) % 30) == 8)
            ++d;
        distance[m] = static_cast<std::uint8_t>(d);
    }
    return distance;
}();

// Calls visit(p) for each prime p with from <= p <= upTo, in order; from is odd and above 2, and
// upTo below 2^32. The odd numbers are sieved in pieces that stay in the cache: near the largest
// bound the range holds two billion of them, which one flat bit array would cross off at random
// for over a minute.
template <typename Visit>
void ForEachSmallPrime(std::uint32_t from, std::uint64_t upTo, Visit visit) {
    if (upTo < from)
        return;
    const std::uint64_t root = SquareRootFloor(upTo);
    std::vector<std::uint8_t> rootComposite(root + 1);
    std::vector<std::uint64_t> base; // the odd primes up to the root cross off the pieces
    std::vector<std::uint64_t> next; // the next odd multiple of each, from its square on
    for (std::uint64_t i = 3; i <= root; i += 2) {
        if (rootComposite[i])
            continue;
        base.push_back(i);
        next.push_back(i * i);
        for (std::uint64_t m = i * i; m <= root; m += 2 * i)
            rootComposite[m] = 1;
    }
    constexpr std::uint64_t kPiece = 256 * 1024; // odd numbers per piece
    std::vector<std::uint8_t> composite(kPiece);
    for (std::uint64_t low = 1; low <= upTo; low += 2 * kPiece) {
        const std::uint64_t high = std::min(upTo, low + 2 * (kPiece - 1));
        std::fill(composite.begin(), composite.end(), 0);
        for (std::size_t k = 0; k < base.size(); ++k) {
            std::uint64_t m = next[k];
            for (; m <= high; m += 2 * base[k])
                composite[(m - low) / 2] = 1;
            next[k] = m;
        }
        for (std::uint64_t n = std::max<std::uint64_t>(low, from | 1); n <= high; n += 2)
            if (!composite[(n - low) / 2])
                visit(static_cast<std::uint32_t>(n));
    }
}

// Room for the primes up to x, by Rosser and Schoenfeld's pi(x) < 1.25506 x / ln x.
std::size_t PrimeCountUpperBound(std::uint64_t x) {
    return x < 17 ? 6 : static_cast<std::size_t>(1.25506 * static_cast<double>(x) / std::log(x));
}

} // namespace

PrimeSieve::PrimeSieve(std::uint64_t last)
    : last_(std::min(last, kLargestLast)), lastByte_(last_ / 30), segment_(kSegmentBytes) {
    for (const auto& group : kPreSieveGroups)
        patterns_.push_back(MakePattern(group));
    const std::uint64_t root = SquareRootFloor(last_);
    primes_.reserve(PrimeCountUpperBound(root));
    const auto add = [this](std::uint32_t p) {
        const std::uint64_t firstMultiple = std::uint64_t{p} * p;
        primes_.push_back({firstMultiple / 30, p / 30,
                           static_cast<std::uint8_t>(ResidueIndex(p % 30)),
                           static_cast<std::uint8_t>(ResidueIndex(p % 30))});
    };
    // Far ranges need the primes up to 2^32, which the wheel finds several times faster than
    // the plain sieve of odd numbers; its own sieving primes stay below 2^16.
    constexpr std::uint64_t kWheelFrom = 1 << 24;
    if (root < kWheelFrom) {
        ForEachSmallPrime(kFirstSievingPrime, root, add);
        return;
    }
    PrimeSieve roots(root);
    for (std::uint64_t index = 0; index < roots.Segments(); ++index) {
        roots.Sieve(index);
        for (std::size_t w = 0; w < roots.Words(); ++w)
            for (std::uint64_t word = roots.Word(w); word != 0; word &= word - 1) {
                const std::uint64_t p = roots.WordBase(w) + kBitOffsets[std::countr_zero(word)];
                if (p > root)
                    return;
                if (p >= kFirstSievingPrime)
                    add(static_cast<std::uint32_t>(p));
            }
    }
}

void PrimeSieve::Sieve(std::uint64_t index) {
    if (index != next_)
        MoveTo(index * kSegmentBytes);
    next_ = index + 1;
    low_ = index * kSegmentBytes;
    const std::uint64_t needed = lastByte_ - low_ + 1;
    segmentBytes_ =
        needed < kSegmentBytes ? static_cast<std::size_t>((needed + 7) / 8 * 8) : kSegmentBytes;
    PreSieve();
    if (low_ == 0) {
        // The pattern crossed off the pattern primes themselves, and 1 is not prime.
        segment_[0] = 0xFE;
        segment_[1] |= 0x01;
    }
    CrossOff();
}

// Positions every sieving prime at its first multiple from byte `low` on (a multiple coprime to
// 30, and not below its square), as if the segments before had been sieved.
void PrimeSieve::MoveTo(std::uint64_t low) {
    const std::uint64_t start = 30 * low;
    active_ = 0;
    for (SievingPrime& prime : primes_) {
        const std::uint64_t p = 30 * std::uint64_t{prime.q} + kR[prime.rIndex];
        if (p * p >= start) {
            prime.pos = p * p / 30;
            prime.wheel = prime.rIndex;
            continue;
        }
        std::uint64_t m = (start + p - 1) / p;
        m += kToCoprime[m % 30];
        prime.pos = p * m / 30 - low;
        prime.wheel = static_cast<std::uint8_t>(ResidueIndex(m % 30));
        ++active_;
    }
}

void PrimeSieve::PreSieve() {
    std::uint8_t* s = segment_.data();
    bool first = true;
    for (const auto& pattern : patterns_) {
        std::size_t at = static_cast<std::size_t>(low_ % pattern.size());
        for (std::size_t done = 0; done < segmentBytes_;) {
            const std::size_t n = std::min(segmentBytes_ - done, pattern.size() - at);
            if (first) {
                std::memcpy(s + done, pattern.data() + at, n);
            } else {
                for (std::size_t k = 0; k < n; ++k)
                    s[done + k] &= pattern[at + k];
            }
            done += n;
            at = 0;
        }
        first = false;
    }
}

void PrimeSieve::CrossOff() {
    const std::uint64_t high = low_ + segmentBytes_;
    while (active_ < primes_.size() && primes_[active_].pos < high) {
        primes_[active_].pos -= low_;
        ++active_;
    }
    std::uint8_t* s = segment_.data();
    const std::uint64_t size = segmentBytes_;
    for (std::size_t k = 0; k < active_; ++k) {
        SievingPrime& prime = primes_[k];
        switch (prime.rIndex) {
        case 0:
            CrossOffPrime<0>(s, size, prime);
            break;
        case 1:
            CrossOffPrime<1>(s, size, prime);
            break;
        case 2:
            CrossOffPrime<2>(s, size, prime);
            break;
        case 3:
            CrossOffPrime<3>(s, size, prime);
            break;
        case 4:
            CrossOffPrime<4>(s, size, prime);
            break;
        case 5:
            CrossOffPrime<5>(s, size, prime);
            break;
        case 6:
            CrossOffPrime<6>(s, size, prime);
            break;
        default:
            CrossOffPrime<7>(s, size, prime);
            break;
        }
    }
}

} // namespace zintrova
