#include "arithmetic/verdict/squaring_helper.hpp"
#include "tests/support/powers.hpp"

#include <chrono>
#include <future>
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <thread>

namespace zintrova::test {
namespace {

using namespace std::chrono_literals;

// Each modulus is reduced its own way: folded, by Barrett's method, by division.
TEST(SquaringHelper, SquaresLessTwoWhatIsHandedOver) {
    gmp_randclass random(gmp_randinit_default);
    random.seed(5);
    for (const mpz_class& n :
         {PowerOfTwoPlus(607, -1), PowerOfTenPlus(700, 7), mpz_class(1000003)}) {
        Modulus own(n);
        SquaringHelper helper;
        EXPECT_FALSE(helper.Serving());
        std::thread side([&] { helper.Serve(own); });
        while (!helper.Serving()) {
            std::this_thread::yield();
        }
        mpz_class x = random.get_z_range(n);
        for (int step = 0; step < 50; ++step) {
            const mpz_class expected = ((x * x - 2) % n + n) % n;
            helper.Hand(x);
            helper.Collect();
            if (x != expected) {
                // Not an ASSERT: the helping thread is still to be let go and joined below.
                ADD_FAILURE() << "step " << step << " mod " << n.get_str().substr(0, 12);
                break;
            }
        }
        // 0 and 1 square to less than 2: the result is still a residue.
        for (const int small : {0, 1}) {
            x = small;
            helper.Hand(x);
            helper.Collect();
            EXPECT_EQ(x, n - 2 + small * small) << small;
        }
        helper.Leave();
        side.join();
    }
}

// A Lucas test over before the helper comes turns it away: the helping thread ends at once
// rather than waiting for squarings that never come.
TEST(SquaringHelper, ComingAfterTheLeaveEndsAtOnce) {
    Modulus own(mpz_class(1000003));
    SquaringHelper helper;
    helper.Leave();
    std::promise<void> served;
    std::thread side([&] {
        helper.Serve(own);
        served.set_value();
    });
    const bool ended = served.get_future().wait_for(60s) == std::future_status::ready;
    if (!ended) {
        helper.Leave(); // lets the thread go, so the failure is reported rather than hung
    }
    side.join();
    EXPECT_TRUE(ended) << "Serve still waited a minute after the Leave";
}

} // namespace
} // namespace zintrova::test
