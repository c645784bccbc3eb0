#pragma once

#include "arithmetic/progress.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <gmpxx.h>
#include <stop_token>

namespace zintrova {

/// Counts the work of a long test in steps, each about one modular multiplication, and between
/// steps looks at the stop token and reports progress at most every few milliseconds.
class WorkMeter {
  public:
    /// Either token's stop ends the work: the caller's, and that of a partner working on the same
    /// question.
    WorkMeter(std::stop_token stop, ProgressFn progress, double totalSteps,
              std::stop_token partner = {});

    /// False once a stop has been requested: the caller gives up at once.
    bool Advance(double steps = 1);

    /// Tells the caller's progress that the work is complete.
    void Finish();

  private:
    std::stop_token stop_;
    std::stop_token partner_;
    ProgressFn progress_;
    double total_;
    double done_ = 0;
    double reported_ = 0;
    unsigned sinceClock_ = 0;
    std::chrono::steady_clock::time_point lastReport_;
};

/// What a probable-prime test found. NotPrime is certain: a factor turned up or the test failed,
/// which no prime does. ProbablePrime is all a passed test can say of a long number.
enum class TestOutcome { ProbablePrime, NotPrime, Stopped };

/// Reduction modulo an odd n > 3. Numbers of the form 2^k - c with a small c, such as Mersenne
/// numbers and the primes just below a power of two, are reduced by folding the high part onto
/// the low part; other long moduli by Barrett's method, two multiplications with a reciprocal
/// computed once; short ones by division.
class Modulus {
  public:
    explicit Modulus(const mpz_class& n);

    const mpz_class& Value() const { return n_; }
    bool Folds() const { return foldBits_ != 0; }

    /// x from -n to 4 n^2 becomes x mod n, from 0 to n - 1. The base-2 test doubles a square,
    /// which reaches 2 (n - 1)^2.
    void Reduce(mpz_class& x);

  private:
    mpz_class n_;
    unsigned long bits_;
    unsigned long foldBits_ = 0; // bits_ when n = 2^k - c with c below 2^32, else 0
    unsigned long foldC_ = 0;
    mpz_class reciprocal_; // floor(4^bits_ / n) when Barrett's method pays, else 0
    mpz_class high_;
};

/// The strong probable-prime test to base 2 for an odd n > 3: every composite that passes it is
/// a strong pseudoprime to base 2. Counts about log2(n) steps on the meter.
TestOutcome IsStrongProbablePrimeBase2(Modulus& n, WorkMeter& meter);

/// A second thread's help with the Lucas test's two squarings of each step: once it offers
/// itself, it takes one of them while the Lucas test's own thread takes the other.
class SquaringHelper {
  public:
    /// On the helping thread: squares, less 2, what the Lucas test hands over, until Leave.
    void Serve(Modulus& own);
    /// On the Lucas test's thread: whether help is at hand; then Hand x over, and Collect it
    /// squared.
    bool Serving() const { return state_.load(std::memory_order_acquire) != kAbsent; }
    void Hand(mpz_class& x);
    void Collect();
    /// Ends the help, or turns it away before it comes.
    void Leave();

  private:
    enum State { kAbsent, kIdle, kHanded, kDone, kLeft };
    std::atomic<int> state_{kAbsent};
    mpz_class* x_ = nullptr;
};

/// The extra strong Lucas probable-prime test for an odd n > 3: Q = 1 and the first P = 3, 4, 5,
/// ... with Jacobi(P^2 - 4, n) = -1. A square, which has no such P, is NotPrime at once.
/// Counts about 2 log2(n) steps. With a helper, each step's two squarings run at once.
TestOutcome IsExtraStrongLucasProbablePrime(Modulus& n, WorkMeter& meter,
                                            SquaringHelper* helper = nullptr);

/// Baillie-PSW with the two tests above, after division by small primes; exact below 2^64.
TestOutcome IsBailliePswProbablePrime(const mpz_class& n, std::stop_token stop,
                                      const ProgressFn& progress);

} // namespace zintrova
