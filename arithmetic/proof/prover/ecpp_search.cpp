#include "arithmetic/proof/prover/ecpp_search.hpp"

#include "arithmetic/proof/prover/ecpp_certificate.hpp"
#include "arithmetic/proof/prover/ecpp_modular.hpp"
#include "arithmetic/proof/prover/ecpp_small_factors.hpp"
#include "arithmetic/proof/prover/ecpp_tuning.hpp"
#include "arithmetic/proof/prover/flint_integer.hpp"
#include "arithmetic/proof/prover/small_base_power.hpp"
#include "arithmetic/proof/prover/thread_caches.hpp"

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
    bool prime; // q tested and found a probable prime
};

// Below 2^64 FLINT's test is exact. Above it a base-2 Fermat test alone: a composite q that
// passes it, rarer than one in 10^100 for q of the sizes here, fails the square roots of its own
// level, which check themselves, and the search goes back; and were it to pass them the
// certificate's check would refuse the proof. The Lucas half of Baillie-PSW cost two of the
// Fermat test's powers at every level, while the other threads waited on it.
bool ProbablePrime(const mpz_class& q) {
    if (q < TwoTo64()) {
        // Through FLINT's word, 64 bits everywhere: GMP's unsigned long has 32 on Windows.
        Integer word;
        fmpz_set_mpz(word.v, q.get_mpz_t());
        return n_is_prime(fmpz_get_ui(word.v)) != 0;
    }
    return PassesFermatBase2(q);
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
    // `first`: the level of the number to prove, which has no level above to go back to and
    // so searches on past the passes of bounded degree (GoOn); `belowFirst`: the level just
    // below it (kWiderFromBits).
    Level(const mpz_class& n, const std::vector<Discriminant>& table, std::size_t tableSize,
          WorkCrew& crew, unsigned threads, bool first, bool belowFirst = false)
        : n_(n), table0_(table), tableSize0_(std::min(tableSize, table.size())), table_(&table),
          tableSize_(tableSize0_), bound_(FourthRootBound(n)), roots_(n), crew_(crew),
          searchesOn_(first) {
        const double bits = static_cast<double>(mpz_sizeinbase(n.get_mpz_t(), 2));
        bits_ = bits;
        // Small primes to about bits^2, and each batch about as many candidates as one prime q
        // takes (ecpp_tuning.hpp); the smallest q of a batch is tested first.
        primeBits_ = static_cast<unsigned>(std::clamp(std::log2(bits * bits), kFewestPrimeBits,
                                                      static_cast<double>(kMostPrimeBits)));
        batch_ = static_cast<std::size_t>(std::max(kFewestInBatch, bits / (kEGamma * primeBits_)));
        threads_ = bits < kSharedFromBits ? 1 : threads;
        wider_ = bits >= kWiderFromBits || belowFirst;
    }

    // The next candidate with a probable-prime q; false when none is left. The smallest
    // candidates are tested together, one a thread, and the smallest prime among them taken.
    bool Next(EcppStep& step, const std::atomic<bool>& stop) {
        for (;;) {
            if (stop || broken_)
                return false;
            if (pending_.empty() && !Gather())
                return false;
            if (pending_.empty())
                continue;
            std::vector<Candidate> tried;
            for (unsigned i = 0; i < threads_ && !pending_.empty(); ++i) {
                tried.push_back(std::move(pending_.back()));
                pending_.pop_back();
            }
            Share(tried.size(), [&](std::size_t i) {
                if (!tried[i].prime)
                    tried[i].prime = ProbablePrime(tried[i].q);
            });
            // The smallest prime is taken; the larger ones stay, tested, for a backtrack.
            const auto first = std::find_if(tried.begin(), tried.end(),
                                            [](const Candidate& c) { return c.prime; });
            const bool taken = first != tried.end();
            if (taken)
                step = {n_, first->d, first->t, first->s, first->q, KnownRoots(first->d)};
            for (auto c = tried.end(); c != tried.begin();)
                if ((--c)->prime && c != first)
                    pending_.push_back(std::move(*c));
            if (taken)
                return true;
        }
    }

    // Could this level give another q at the price of the passes of bounded degree: a q tested
    // already, such a pass still to sweep, or about as many candidates in hand as one prime
    // takes?
    bool HasCheapLeft() const {
        if (std::any_of(pending_.begin(), pending_.end(),
                        [](const Candidate& c) { return c.prime; }))
            return true;
        if (sweep_ + 1 < kCheapPasses || (sweep_ + 1 == kCheapPasses && next_ < tableSize_))
            return true;
        return pending_.size() >= batch_;
    }

    // From now on search past the passes of bounded degree rather than go back, as the first
    // level does.
    void GoOn() { searchesOn_ = true; }
    bool SearchesOn() const { return searchesOn_; }
    bool Broken() const { return broken_; }

  private:
    // The passes of degree at most 16: those that a level below the first makes, widest.
    static constexpr std::size_t kCheapPasses = kBoundedPasses + 1;

    // body(i) for every i below count, on the crew where the level shares its work.
    template <typename Body> void Share(std::size_t count, Body body) {
        if (threads_ == 1) {
            for (std::size_t i = 0; i < count; ++i)
                body(i);
            return;
        }
        crew_.Share(count, body);
    }

    // A square root mod n costs as much as a probable-prime test, and a D with a large prime
    // needs one of its own, so the table is taken in passes (kPasses): the first takes the D made
    // of the smallest primes alone, whose few roots serve them all, with factors of small degree;
    // each later pass those within its bounds that no pass before took.
    static std::size_t Pass(const Discriminant& disc) {
        int largest = 0;
        for (int p : disc.primes)
            largest = std::max(largest, std::abs(p));
        const int degree = disc.h >> (disc.primes.size() - 1);
        std::size_t pass = 0;
        while (pass < kPasses.size() &&
               (largest > kPasses[pass].largestPrime || degree > kPasses[pass].mostDegree))
            ++pass;
        return pass;
    }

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
            at->second =
                mpz_kronecker_ui(n_.get_mpz_t(), static_cast<unsigned long>(std::abs(p))) == 1;
        return at->second;
    }

    // The square roots mod n of the chosen D's prime discriminants that the level has not yet,
    // each once, shared by the threads before the orders need them: found as each D's orders
    // were, two threads took the same root at once, a quarter more roots on eight cores. False
    // where a root fails, n being no prime.
    bool RootPrimes(const std::vector<const Discriminant*>& chosen) {
        std::vector<int> wanted;
        for (const Discriminant* disc : chosen)
            for (int p : disc->primes)
                if (!known_.contains(p) &&
                    std::find(wanted.begin(), wanted.end(), p) == wanted.end())
                    wanted.push_back(p);
        std::vector<mpz_class> roots(wanted.size());
        std::atomic<bool> failed{false};
        // Piece 0 the non-residue's power that the roots may need, beside the first of them.
        Share(wanted.empty() ? 0 : wanted.size() + 1, [&](std::size_t i) {
            if (i == 0)
                roots_.PrepareUnity();
            else if (!roots_.Root(roots[i - 1], mpz_class(wanted[i - 1])))
                failed = true;
        });
        for (std::size_t i = 0; i < wanted.size(); ++i)
            known_.emplace(wanted[i], std::move(roots[i]));
        return !failed;
    }

    // The roots of d's prime discriminants that its orders took; none if one is missing.
    std::vector<mpz_class> KnownRoots(std::int64_t d) const {
        std::vector<mpz_class> roots;
        for (int p : PrimeDiscriminants(static_cast<int>(-d))) {
            const auto found = known_.find(p);
            if (found == known_.end())
                return {};
            roots.push_back(found->second);
        }
        return roots;
    }

    // The orders of the curves for d, if 4n = u^2 + |d| v^2 has a solution; the roots of d's
    // prime discriminants are known.
    void Orders(const Discriminant& disc, std::vector<Candidate>& found) const {
        mpz_class root = 1;
        for (int p : disc.primes)
            root = root * known_.at(p) % n_;
        mpz_class u;
        mpz_class v;
        if (!Cornacchia(u, v, n_, disc.d, root))
            return;
        for (mpz_class& t : Traces(disc.d, u, v)) {
            mpz_class m = n_ + 1 - t;
            found.push_back({disc.d, std::move(t), 0, std::move(m), false});
        }
    }

    // The first level has no level above to go back to, so where the table has no prime for it,
    // it goes on to larger discriminants and class numbers (MoreDiscriminants) until it finds
    // one. Sweep k is the round and the pass of the k-th run through a table: the passes but
    // the last through the table and the first kCheapRounds - 1 rounds after it, whose D are
    // mostly made of primes rooted already; then the last pass through the same; then each
    // later round in every pass. On 10^999 + 7, whose six smallest odd primes are no squares,
    // the first level took 10.7 s on two cores, 3,064 roots for the last pass through the
    // table and the first round, and 3.4 s, 204 roots, with the cheap passes of two rounds
    // first. A level below the first sweeps the table only in the passes of bounded degree
    // (kBoundedPasses, kWiderFromBits), then goes back: a factor of any degree can cost seconds
    // to root, and the rest needs a square root for nearly every D it tries, where the level
    // above finds another prime for much less; unless the level above has nothing cheap left
    // (Descend), when it searches on as the first level does.
    static std::pair<std::size_t, std::size_t> Sweep(std::size_t k) {
        constexpr std::size_t cheap = kPasses.size();
        if (k < kCheapRounds * cheap)
            return {k / cheap, k % cheap};
        k -= kCheapRounds * cheap;
        if (k < kCheapRounds)
            return {k, cheap};
        k -= kCheapRounds;
        return {kCheapRounds + k / (cheap + 1), k % (cheap + 1)};
    }

    // Candidates from the next discriminants that pass the genus test, as many as should
    // bring a batch: a discriminant with g genera and h classes gives its orders with
    // probability g / h. False when a level below the first has swept the table.
    bool Gather() {
        if (next_ >= tableSize_) {
            if (!searchesOn_ && sweep_ + 1 == kBoundedPasses + (wider_ ? 1 : 0))
                return false;
            const auto [round, pass] = Sweep(++sweep_);
            table_ = round == 0 ? &table0_ : &MoreDiscriminants(round);
            tableSize_ = round == 0 ? tableSize0_ : table_->size();
            pass_ = pass;
            next_ = 0;
            return true;
        }
        std::vector<const Discriminant*> chosen;
        // The first pass's D share the few roots of the smallest primes: more of them at once
        // give smaller q to test first, where a level costs enough for that to count.
        const bool wide = sweep_ == 0 && bits_ >= kSharedFromBits;
        const double wanted = static_cast<double>(batch_) * (wide ? kFirstPassBatches : 1);
        for (double expected = 0; next_ < tableSize_ && expected < wanted; ++next_) {
            const Discriminant& disc = (*table_)[next_];
            if (Pass(disc) != pass_ || !std::all_of(disc.primes.begin(), disc.primes.end(),
                                                    [&](int p) { return Square(p); }))
                continue;
            chosen.push_back(&disc);
            const double genera = std::ldexp(1.0, static_cast<int>(disc.primes.size()) - 1);
            expected += (disc.d == -3 ? 6 : disc.d == -4 ? 4 : 2) * genera / disc.h;
        }
        if (!RootPrimes(chosen)) {
            broken_ = true;
            return false;
        }
        std::vector<std::vector<Candidate>> found(chosen.size());
        Share(chosen.size(), [&](std::size_t i) { Orders(*chosen[i], found[i]); });
        std::vector<Candidate> raw;
        for (auto& some : found)
            for (Candidate& c : some)
                raw.push_back(std::move(c));
        // The small factors, down one tree of the orders; q holds m until then.
        std::vector<mpz_class> orders;
        for (const Candidate& c : raw)
            orders.push_back(c.q);
        const ProductTree tree = ProductTreeOf(orders);
        std::vector<mpz_class> parts =
            SmoothParts(tree, PrimeProducts(primeBits_, threads_),
                        [&](std::size_t count, const std::function<void(std::size_t)>& piece) {
                            Share(count, piece);
                        });
        for (std::size_t i = 0; i < raw.size(); ++i) {
            Candidate& c = raw[i];
            if (parts[i] < 2)
                continue;
            c.s = std::move(parts[i]);
            mpz_divexact(c.q.get_mpz_t(), c.q.get_mpz_t(), c.s.get_mpz_t());
            if (c.q >= bound_)
                pending_.push_back(std::move(c));
        }
        // Smallest q last, taken first.
        std::sort(pending_.begin(), pending_.end(),
                  [](const Candidate& a, const Candidate& b) { return a.q > b.q; });
        return true;
    }

    mpz_class n_;
    const std::vector<Discriminant>& table0_; // the table given, the first round
    std::size_t tableSize0_;
    const std::vector<Discriminant>* table_; // the one being swept
    std::size_t tableSize_;
    mpz_class bound_;
    SquareRoots roots_;
    WorkCrew& crew_;
    unsigned primeBits_;
    std::size_t batch_;
    unsigned threads_;
    bool searchesOn_;
    bool wider_ = false; // makes the pass of degree 16 before it goes back
    double bits_;        // n's
    std::size_t sweep_ = 0;
    std::size_t pass_ = 0; // Sweep(sweep_)'s
    std::size_t next_ = 0;
    bool broken_ = false;
    std::vector<Candidate> pending_;
    std::unordered_map<int, bool> squares_;
    std::unordered_map<int, mpz_class> known_; // written only between the threads' work
};

} // namespace

Descent Descend(const mpz_class& n, const std::vector<Discriminant>& table,
                const DescentLimits& limits, unsigned threads,
                const std::function<void(const EcppStep&)>& settled,
                const std::atomic<bool>& stop) {
    Descent descent;
    // Levels below kSharedFromBits bits keep their work on this thread.
    WorkCrew crew(static_cast<double>(mpz_sizeinbase(n.get_mpz_t(), 2)) < kSharedFromBits ? 1
                                                                                          : threads,
                  kFreesCaches);
    std::vector<std::unique_ptr<Level>> levels;
    std::vector<EcppStep> chosen; // chosen[i] is levels[i]'s
    levels.push_back(std::make_unique<Level>(n, table, limits.discriminants, crew, threads, true));
    std::size_t entered = 1;
    while (!levels.empty()) {
        EcppStep step;
        if (!levels.back()->Next(step, stop)) {
            // Where the level above searches on and has nothing cheap left, going back would
            // have it root a factor of large degree at its larger n: this level searches on
            // instead. On two cores nextprime(10^810)'s second level went back to a first level
            // that had swept its passes of bounded degree, which then took a factor of degree
            // 64 (12.3 s in all); searching on, the second level took one of degree 24 (8.8 s).
            if (levels.size() >= 2 && !stop && !levels.back()->Broken()) {
                const Level& above = *levels[levels.size() - 2];
                if (above.SearchesOn() && !above.HasCheapLeft()) {
                    levels.back()->GoOn();
                    continue;
                }
            }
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
        levels.push_back(std::make_unique<Level>(step.q, table, limits.discriminants, crew, threads,
                                                 false, levels.size() == 1));
    }
    return descent;
}

} // namespace zintrova::prover
