#include "arithmetic/verdict/work_meter.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace zintrova::test {
namespace {

// The meter outlives the expression that made it, so the callback handed to it must too.
TEST(WorkMeter, KeepsATemporaryCallback) {
    std::vector<double> reports;
    WorkMeter meter(
        {}, [&reports](double fraction) { reports.push_back(fraction); }, 1);
    meter.Finish();
    EXPECT_EQ(reports, std::vector<double>{1.0});
}

} // namespace
} // namespace zintrova::test
