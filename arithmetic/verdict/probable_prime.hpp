#pragma once

#include "arithmetic/progress.hpp"
#include "arithmetic/verdict/modulus.hpp"
#include "arithmetic/verdict/work_meter.hpp"

#include <cstdint>
#include <gmpxx.h>
#include <stop_token>

namespace zintrova {

/// What a probable-prime test found. Composite is certain: a factor turned up or the test failed,
/// which no prime does. ProbablePrime is all a passed test can say of a long number.
enum class TestOutcome { ProbablePrime, Composite, Stopped };

/// The strong probable-prime test to base 2 for an odd n > 3: every composite that passes it is
/// a strong pseudoprime to base 2. Counts about log2(n) steps on the meter.
TestOutcome IsStrongProbablePrimeBase2(Modulus& n, WorkMeter& meter);

/// A second thread's help with the squarings of the Lucas test below (squaring_helper.hpp).
class SquaringHelper;

/// The extra strong Lucas probable-prime test for an odd n > 3: Q = 1 and the first P = 3, 4, 5,
/// ... with Jacobi(P^2 - 4, n) = -1. A square, which has no such P, is Composite at once.
/// Counts about 2 log2(n) steps. With a helper, each step's two squarings run at once.
TestOutcome IsExtraStrongLucasProbablePrime(Modulus& n, WorkMeter& meter,
                                            SquaringHelper* helper = nullptr);

/// Baillie-PSW with the two tests above, after division by small primes; exact below 2^64.
TestOutcome IsBailliePswProbablePrime(const mpz_class& n, std::stop_token stop,
                                      const ProgressFn& progress);

} // namespace zintrova
