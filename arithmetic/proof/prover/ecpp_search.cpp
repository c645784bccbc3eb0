#include "arithmetic/proof/prover/ecpp_search.hpp"

#include "arithmetic/proof/prover/ecpp_modular.hpp"
#include "arithmetic/proof/prover/ecpp_small_factors.hpp"
#include "arithmetic/proof/prover/flint_integer.hpp"

#include <algorithm>
#include <cmath>
#include <flint/ulong_extras.h>
#include <memory>
#include <unordered_map>

namespace zintrova::prover {
namespace {

struct Candidate {
    std::int64_t d;
    mpz_class t;
    mpz_class s;
    mpz_class q;
};

const mpz_class& TwoTo64() {
    static const mpz_class value = mpz_class(1) << 64;
    return value;
}

// Below 2^64 FLINT's test is exact; above it a base-2 Fermat test sorts out nearly every
// composite before Baillie-PSW.
bool ProbablePrime(const mpz_class& q) {
    if (q < TwoTo64())
        return n_is_prime(mpz_get_ui(q.get_mpz_t())) != 0;
    mpz_class power;
    const mpz_class two = 2;
    const mpz_class minusOne = q - 1;
    mpz_powm(power.get_mpz_t(), two.get_mpz_t(), minusOne.get_mpz_t(), q.get_mpz_t());
    if (power != 1)
        return false;
    Integer f;
    fmpz_set_mpz(f.v, q.get_mpz_t());
    return fmpz_is_probabprime_BPSW(f.v) == 1;
}

// The traces t of the curves with complex multiplication by d, from 4n = u^2 + |d| v^2: the
// units of the order give six for -3 and four for -4.
std::vector<mpz_class> Traces(std::int64_t d, const mpz_class& u, const mpz_class& v) {
    std::vector<mpz_class> traces{u, -u};
    if (d == -4) {
        traces.push_back(2 * v);
        traces.push_back(-2 * v);
    } else if (d == -3) {
        for (const mpz_class& w : {mpz_class((u + 3 * v) / 2), mpz_class((u - 3 * v) / 2)}) {
            traces.push_back(w);
            traces.push_back(-w);
        }
    }
    return traces;
}

class Level {
  public:
    Level(const mpz_class& n, const std::vector<Discriminant>& table, std::size_t tableSize)
        : n_(n), table_(table), tableSize_(std::min(tableSize, table.size())),
          bound_(FourthRootBound(n)) {
        const double bits = static_cast<double>(mpz_sizeinbase(n.get_mpz_t(), 2));
        // Small primes to about bits^2 / 4: a larger bound costs more than it finds on a small
        // n. Each batch brings about as many candidates as one prime q takes (the chance that
        // the rest of m is prime after the primes below B are out is about e^gamma ln B / ln m),
        // and the smallest q of a batch is tested first.
        primeBits_ = static_cast<unsigned>(std::clamp(std::log2(bits * bits / 4), 12.0, 21.0));
        batch_ = static_cast<std::size_t>(std::max(4.0, bits / (1.78 * primeBits_)));
    }

    // The next candidate with a probable-prime q; false when none is left.
    bool Next(EcppStep& step, const std::atomic<bool>& stop) {
        for (;;) {
            if (stop || broken_)
                return false;
            if (pending_.empty() && !Gather())
                return false;
            if (pending_.empty())
                continue;
            Candidate c = std::move(pending_.back());
            pending_.pop_back();
            if (ProbablePrime(c.q)) {
                step = {n_, c.d, c.t, c.s, c.q};
                return true;
            }
        }
    }

  private:
    // Is the prime discriminant p a square mod n? The genus characters of D are these, and a
    // D that fails one has no 4n = u^2 + |D| v^2.
    bool Square(int p) {
        if (p == -4)
            return mpz_fdiv_ui(n_.get_mpz_t(), 4) == 1;
        if (p == 8 || p == -8) {
            const unsigned long r = mpz_fdiv_ui(n_.get_mpz_t(), 8);
            return r == 1 || r == (p == 8 ? 7u : 3u);
        }
        const auto [at, added] = squares_.try_emplace(p, false);
        if (added) // (p*/n) = (n/|p|) for p* = 1 mod 4
            at->second = mpz_kronecker_ui(n_.get_mpz_t(), static_cast<unsigned long>(std::abs(p))) == 1;
        return at->second;
    }

    // The square root of p mod n, each computed once for the level.
    const mpz_class* Root(int p) {
        const auto found = roots_.find(p);
        if (found != roots_.end())
            return &found->second;
        mpz_class root;
        if (!SquareRootMod(root, mpz_class(p), n_)) {
            broken_ = true; // n is not prime
            return nullptr;
        }
        return &roots_.emplace(p, root).first->second;
    }

    // Candidates from the next discriminants: their orders, small factors out, where q is big
    // enough. False when the table is done.
    bool Gather() {
        if (next_ >= tableSize_)
            return false;
        std::vector<Candidate> raw;
        std::vector<mpz_class> orders;
        mpz_class u;
        mpz_class v;
        for (; next_ < tableSize_ && orders.size() < batch_ && !broken_; ++next_) {
            const Discriminant& disc = table_[next_];
            if (!std::all_of(disc.primes.begin(), disc.primes.end(),
                             [&](int p) { return Square(p); }))
                continue;
            mpz_class root = 1;
            for (int p : disc.primes) {
                const mpz_class* r = Root(p);
                if (r == nullptr)
                    return false;
                root = root * *r % n_;
            }
            if (!Cornacchia(u, v, n_, disc.d, root))
                continue;
            for (mpz_class& t : Traces(disc.d, u, v)) {
                orders.push_back(n_ + 1 - t);
                raw.push_back({disc.d, std::move(t), 0, 0});
            }
        }
        const std::vector<mpz_class> parts = SmoothParts(orders, PrimeProduct(primeBits_));
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (parts[i] < 2)
                continue;
            raw[i].s = parts[i];
            mpz_divexact(raw[i].q.get_mpz_t(), orders[i].get_mpz_t(), parts[i].get_mpz_t());
            if (raw[i].q >= bound_)
                pending_.push_back(std::move(raw[i]));
        }
        // Smallest q last, taken first.
        std::sort(pending_.begin(), pending_.end(),
                  [](const Candidate& a, const Candidate& b) { return a.q > b.q; });
        return true;
    }

    mpz_class n_;
    const std::vector<Discriminant>& table_;
    std::size_t tableSize_;
    mpz_class bound_;
    unsigned primeBits_;
    std::size_t batch_;
    std::size_t next_ = 0;
    bool broken_ = false;
    std::vector<Candidate> pending_;
    std::unordered_map<int, bool> squares_;
    std::unordered_map<int, mpz_class> roots_;
};

} // namespace

Descent Descend(const mpz_class& n, const std::vector<Discriminant>& table,
                const DescentLimits& limits, const std::function<void(const EcppStep&)>& settled,
                const std::atomic<bool>& stop) {
    Descent descent;
    std::vector<std::unique_ptr<Level>> levels;
    std::vector<EcppStep> chosen; // chosen[i] is levels[i]'s
    levels.push_back(std::make_unique<Level>(n, table, limits.discriminants));
    std::size_t entered = 1;
    while (!levels.empty()) {
        EcppStep step;
        if (!levels.back()->Next(step, stop)) {
            levels.pop_back();
            if (!levels.empty())
                ++descent.backtracks;
            continue;
        }
        chosen.resize(levels.size() - 1);
        chosen.push_back(step);
        if (settled)
            settled(step);
        if (step.q < TwoTo64()) {
            descent.steps = std::move(chosen);
            return descent;
        }
        if (++entered > limits.levels)
            break;
        levels.push_back(std::make_unique<Level>(step.q, table, limits.discriminants));
    }
    return descent;
}

} // namespace zintrova::prover
