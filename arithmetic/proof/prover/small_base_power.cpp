#include "arithmetic/proof/prover/small_base_power.hpp"

#include "arithmetic/proof/prover/montgomery_residues.hpp"

#include <array>
#include <bit>

namespace zintrova::prover {
namespace {

using Wide = unsigned __int128;
static_assert(GMP_NUMB_BITS == 64, "the word products below take two 64-bit limbs");

// Outside these sizes mpz_powm is quicker whatever the base (bench/small_base_power_bench.cpp,
// GMP 6.2): below, its REDC, one call in assembly, beats the row-by-row one by more than the
// products saved; above, from 79 limbs, it reduces by products (mpn_redc_n), faster still.
constexpr mp_size_t smallestOwnSize = 14;
constexpr mp_size_t largestOwnSize = 78;

// A residue times a word, reduced mod n again: the word form of Montgomery's product, which
// keeps the form, as (x R) w = (x w) R.
class WordProducts {
  public:
    explicit WordProducts(const mpz_class& n)
        : n_(mpz_limbs_read(n.get_mpz_t())), size_(mpz_size(n.get_mpz_t())) {
        // The top 64 bits of n, its highest bit set, and where they start.
        const mp_limb_t top = n_[size_ - 1];
        shift_ = std::countl_zero(top);
        normalizedTop_ = top << shift_;
        if (shift_ != 0)
            normalizedTop_ |= n_[size_ - 2] >> (GMP_NUMB_BITS - shift_);
    }

    // x = x w mod n, for x below n of two limbs or more.
    void Multiply(Residue& x, mp_limb_t w) const {
        const mp_limb_t carry = mpn_mul_1(x.data(), x.data(), size_, w);
        // x w's top 128 bits over n's top 64 plus one are at most the quotient by n, which is
        // below w, and at most 3 short of it: a few subtractions of n finish what one pass of
        // submul_1 leaves.
        const Wide high = static_cast<Wide>(carry) << 64 | x[size_ - 1];
        Wide top = high << shift_;
        if (shift_ != 0)
            top |= x[size_ - 2] >> (GMP_NUMB_BITS - shift_);
        const auto quotient = static_cast<mp_limb_t>(top / (static_cast<Wide>(normalizedTop_) + 1));
        mp_limb_t left = carry - mpn_submul_1(x.data(), n_, size_, quotient);
        while (left != 0 || mpn_cmp(x.data(), n_, size_) >= 0)
            left -= mpn_sub_n(x.data(), x.data(), n_, size_);
    }

  private:
    const mp_limb_t* n_;
    mp_size_t size_;
    int shift_;
    mp_limb_t normalizedTop_;
};

// The widest window whose powers b^0 ... b^(2^width - 1) are all words, six bits at most.
int WindowWidth(mp_limb_t b) {
    int width = 1;
    while (width < 6) {
        const unsigned largest = (2u << width) - 1;
        Wide power = 1;
        for (unsigned i = 0; i < largest && power >> 64 == 0; ++i)
            power *= b;
        if (power >> 64 != 0)
            break;
        ++width;
    }
    return width;
}

// e's bits from `low` up, `count` of them.
unsigned Bits(const mpz_class& e, mp_bitcnt_t low, int count) {
    unsigned bits = 0;
    for (int i = count - 1; i >= 0; --i)
        bits = bits << 1 | static_cast<unsigned>(mpz_tstbit(e.get_mpz_t(), low + i));
    return bits;
}

// b^e mod n for e > 0 and b >= 2, in Montgomery's form, by fixed windows of e's bits from the
// top, the first one short where the bits do not divide evenly.
mpz_class WindowPower(mp_limb_t b, const mpz_class& e, const mpz_class& n) {
    const int width = WindowWidth(b);
    std::array<mp_limb_t, 64> powers{};
    powers[0] = 1;
    for (unsigned i = 1; i < (1u << width); ++i)
        powers[i] = powers[i - 1] * b;
    MontgomeryResidues residues(n);
    const WordProducts products(n);
    Residue x = residues.From(1);
    const mp_bitcnt_t bits = mpz_sizeinbase(e.get_mpz_t(), 2);
    mp_bitcnt_t low = bits - ((bits - 1) % width + 1);
    products.Multiply(x, powers[Bits(e, low, static_cast<int>(bits - low))]);
    while (low != 0) {
        low -= width;
        for (int i = 0; i < width; ++i)
            residues.Sqr(x, x);
        const unsigned window = Bits(e, low, width);
        if (window != 0)
            products.Multiply(x, powers[window]);
    }
    return residues.Value(x);
}

} // namespace

mpz_class SmallBasePower(mp_limb_t b, const mpz_class& e, const mpz_class& n) {
    if (e == 0)
        return 1;
    if (b < 2)
        return static_cast<int>(b);
    const auto size = static_cast<mp_size_t>(mpz_size(n.get_mpz_t()));
    if (size >= smallestOwnSize && size <= largestOwnSize)
        return WindowPower(b, e, n);
    mpz_class power;
    mpz_t base;
    mpz_powm(power.get_mpz_t(), mpz_roinit_n(base, &b, 1), e.get_mpz_t(), n.get_mpz_t());
    return power;
}

bool PassesFermatBase2(const mpz_class& n) {
    return SmallBasePower(2, n - 1, n) == 1;
}

} // namespace zintrova::prover
