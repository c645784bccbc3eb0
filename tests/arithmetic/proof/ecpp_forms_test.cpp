// The reduced forms of a discriminant and their genera, against what the theory says of them:
// as many forms as the class number, and the genera all of one size, the principal form's among
// them.

#include "arithmetic/proof/prover/ecpp_discriminants.hpp"
#include "arithmetic/proof/prover/ecpp_forms.hpp"

#include <gtest/gtest.h>
#include <map>

namespace zintrova::test {
namespace {

// Every discriminant of the table up to |D| = 20000, of one to five prime discriminants, and
// the largest of the table.
TEST(EcppForms, AreTheClassesAndFallIntoEqualGenera) {
    const auto& table = prover::Discriminants();
    const prover::Discriminant* largest = &table.front();
    std::size_t tried = 0;
    for (const prover::Discriminant& entry : table) {
        if (entry.d < largest->d)
            largest = &entry;
        if (entry.d < -20000)
            continue;
        ++tried;
        SCOPED_TRACE(entry.d);
        const std::vector<prover::Form> forms = prover::ReducedForms(entry.d);
        ASSERT_EQ(forms.size(), static_cast<std::size_t>(entry.h));
        std::map<unsigned, int> genera;
        for (const prover::Form& form : forms) {
            ASSERT_EQ(static_cast<std::int64_t>(form.b) * form.b - 4LL * form.a * form.c, entry.d);
            ++genera[prover::Genus(form, entry.d, entry.primes)];
        }
        const std::size_t count = std::size_t{1} << (entry.primes.size() - 1);
        ASSERT_EQ(genera.size(), count);
        for (const auto& [genus, members] : genera)
            EXPECT_EQ(static_cast<std::size_t>(members) * count, forms.size()) << genus;
        EXPECT_EQ(forms.front().a, 1);
        EXPECT_EQ(prover::Genus(forms.front(), entry.d, entry.primes), 0u) << "the principal form";
    }
    EXPECT_GT(tried, 1000u);
    EXPECT_EQ(prover::ReducedForms(largest->d).size(), static_cast<std::size_t>(largest->h));
}

} // namespace
} // namespace zintrova::test
