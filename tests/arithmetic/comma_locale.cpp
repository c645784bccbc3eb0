// ctest runs the entry suites a second time with ZINTROVA_TEST_LOCALE naming a locale whose
// decimal separator is ",", built into the test folder at build time. The same tables must pass
// there unchanged: the program reads "." as the decimal point whatever the user's locale.

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class CommaLocale : public testing::Environment {
  public:
    void SetUp() override {
        const char* name = std::getenv("ZINTROVA_TEST_LOCALE");
        if (name == nullptr) {
            return;
        }
        setenv("LOCPATH", ZINTROVA_TEST_LOCPATH, 0);
        // The C library's locale is the one number conversions could follow. (std::locale would
        // also work, but glibc's newlocale leaks its copy of LOCPATH and trips LeakSanitizer.)
        ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << "cannot switch to the locale " << name;
        // Proof that the C library really reads "," as the decimal point now.
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
        ASSERT_EQ(std::strtod("2,5", nullptr), 2.5);
    }
};

[[maybe_unused]] testing::Environment* const kCommaLocale =
    testing::AddGlobalTestEnvironment(new CommaLocale);

} // namespace
