// Hilbert's class polynomials against gp's.

#include "arithmetic/proof/prover/ecpp_hilbert_polynomial.hpp"
#include "tests/support/ask_gp.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zintrova::test {
namespace {

// One gp run prints a class polynomial per line, and each is compared as text with the
// coefficients computed here, so their order, signs and spacing must all match.
TEST(EcppClassPolynomial, AgreesWithGp) {
    if (std::string(ZINTROVA_TEST_GP).empty())
        GTEST_SKIP() << "no gp";
    const std::int64_t ds[] = {-4, -7, -15, -23, -71, -260, -3907, -11111, -45787};
    std::string script;
    // Vecrev lists coefficients from the constant term up, the order h must have: for -4, x - 1728
    // prints as [-1728, 1].
    for (std::int64_t d : ds)
        script += "print(Vecrev(polclass(" + std::to_string(d) + ")));";
    const auto lines = AskGp(ZINTROVA_TEST_GP, script);
    // Line i answers ds[i], so a short output has to stop the test before lines[i] is read.
    ASSERT_EQ(lines.size(), std::size(ds));
    for (std::size_t i = 0; i < std::size(ds); ++i) {
        SCOPED_TRACE(ds[i]);
        std::vector<mpz_class> h;
        ASSERT_TRUE(prover::HilbertClassPolynomial(h, ds[i]));
        std::string ours = "[";
        for (std::size_t k = 0; k < h.size(); ++k) {
            if (k > 0)
                ours.append(", ");
            ours.append(h[k].get_str());
        }
        EXPECT_EQ(ours + "]", lines[i]);
    }
}

} // namespace
} // namespace zintrova::test
