// The proof's bar: the time estimate, the work the prover's lines tell, and the bar over them as
// the proof's thread asks it, on reports made up and on real ones recorded with their times.

#include "arithmetic/proof/prime_proof.hpp"
#include "tests/arithmetic/proof/recorded_proofs.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zintrova::test {
namespace {

TEST(EstimatedFraction, FollowsTheTimeThenClosesInWithoutReachingTheEnd) {
    EXPECT_DOUBLE_EQ(EstimatedFraction(0, 2), 0);
    EXPECT_DOUBLE_EQ(EstimatedFraction(1, 2), 0.5);
    double previous = 0;
    for (double elapsed = 0; elapsed < 1000; elapsed += 0.01) {
        const double fraction = EstimatedFraction(elapsed, 2);
        ASSERT_GE(fraction, previous) << elapsed;
        ASSERT_LT(fraction, 1) << elapsed;
        // No jump where the time's share gives way to the approach.
        ASSERT_LT(fraction - previous, 0.01) << elapsed;
        previous = fraction;
    }
    EXPECT_GT(previous, 0.99);
    EXPECT_LT(EstimatedFraction(1, 0), 1);
}

TEST(EstimatedProofSeconds, GrowsWithTheLength) {
    EXPECT_LT(EstimatedProofSeconds(100), 1);
    EXPECT_LT(EstimatedProofSeconds(100), EstimatedProofSeconds(300));
    EXPECT_GT(EstimatedProofSeconds(kMaxProofDigits), 10);
    EXPECT_LT(EstimatedProofSeconds(kMaxProofDigits), 60);
}

// The reports of a proof of n of `bits` bits whose way down sheds `shed` bits a level and whose
// curves are built `behind` levels after the way down (all of them after it for a large
// `behind`), then the check.
std::vector<ProverReport> Reports(std::uint32_t bits, std::uint32_t shed, std::uint32_t behind) {
    std::vector<ProverReport> reports{{bits, bits, 0, 0, false}};
    std::uint32_t levels = 0;
    std::uint32_t at = bits;
    while (at > 64) {
        at = at > 64 + shed ? at - shed : 50;
        ++levels;
        reports.push_back({bits, at, levels, levels > behind ? levels - behind : 0, false});
    }
    for (std::uint32_t curves = reports.back().curves + 1; curves <= levels; ++curves)
        reports.push_back({bits, at, levels, curves, false});
    reports.push_back(reports.back());
    reports.back().checking = true;
    return reports;
}

TEST(ReportedWork, GrowsWithTheWayDownAndItsCurvesUpToTheCheck) {
    struct Case {
        std::uint32_t bits, shed, behind;
    } cases[] = {
        {300, 10, 0},  {1262, 20, 3},    {1662, 18, 10}, {2658, 25, 1},
        {2658, 8, 40}, {1262, 20, 1000}, {70, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.shed) + " a level, " +
                     std::to_string(c.behind) + " behind");
        const std::vector<ProverReport> reports = Reports(c.bits, c.shed, c.behind);
        EXPECT_EQ(ReportedWork(reports.front()), 0);
        double previous = 0;
        for (const ProverReport& report : reports) {
            const double work = ReportedWork(report);
            ASSERT_GE(work, previous) << report.levels << " levels, " << report.curves;
            ASSERT_LT(work, 1);
            previous = work;
        }
        // Every curve built: only the check is left, a tenth of the work at most.
        const ProverReport& built = reports[reports.size() - 2];
        EXPECT_GT(ReportedWork(built), 0.9);
        EXPECT_DOUBLE_EQ(ReportedWork(built), ReportedWork(reports.back()));
        // The way down alone is a share of its own, about three fifths.
        const auto down = std::find_if(reports.begin(), reports.end(),
                                       [](const ProverReport& r) { return r.levelBits <= 64; });
        ASSERT_NE(down, reports.end());
        EXPECT_GT(ReportedWork({down->bits, down->levelBits, down->levels, 0, false}), 0.5);
        EXPECT_LT(ReportedWork({down->bits, down->levelBits, down->levels, 0, false}), 0.7);
    }
}

TEST(ReportedWork, ABacktrackTellsLessAndOddReportsStayBelowTheEnd) {
    const double before = ReportedWork({1262, 700, 28, 12, false});
    EXPECT_LT(ReportedWork({1262, 760, 25, 12, false}), before);
    // Reports no real prover writes are still a share below 1.
    const ProverReport odd[] = {
        {1262, 0, 0, 0, false},          {1262, 1262, 0, 500, false}, {1262, 700, 28, 500, false},
        {1262, 30, 1, 1, false},         {64, 64, 0, 0, false},       {1, 1, 1, 1, false},
        {9999999, 1, 1, 9999999, false}, {0, 0, 0, 0, true},
    };
    for (const ProverReport& report : odd) {
        const double work = ReportedWork(report);
        EXPECT_GE(work, 0) << report.bits << " " << report.levelBits;
        EXPECT_LT(work, 1) << report.bits << " " << report.levelBits;
    }
}

TEST(ProofProgress, WithoutReportsIsTheTimeEstimate) {
    ProofProgress progress(2);
    for (double elapsed = 0; elapsed < 30; elapsed += 0.02)
        ASSERT_DOUBLE_EQ(progress.Shown(elapsed), EstimatedFraction(elapsed, 2)) << elapsed;
}

// A proof of ten seconds as the window's thread sees it, told every 20 ms and reported every
// 0.2 s or so, with a backtrack halfway; the time estimate says two seconds.
TEST(ProofProgress, FollowsTheReportsSmoothlyNeverBackAndNeverToTheEnd) {
    std::vector<ProverReport> reports = Reports(2000, 20, 5);
    const ProverReport back = {2000, 1100, 40, 30, false};
    reports.insert(reports.begin() + static_cast<std::ptrdiff_t>(reports.size() / 2), back);
    ProofProgress progress(2);
    const double every = 10.0 / static_cast<double>(reports.size());
    double previous = 0;
    double atReport = 0;
    bool mustMove = false;
    std::size_t next = 0;
    int moved = 0;
    for (double elapsed = 0.02; elapsed < 10.2; elapsed += 0.02) {
        if (next < reports.size() && elapsed >= 0.02 + static_cast<double>(next) * every) {
            // Between two reports it moved on, unless the first told less than it showed: the
            // time estimate's lead at the start, a backtrack, the pace's lead.
            if (mustMove) {
                EXPECT_GT(previous, atReport) << "still between reports at " << elapsed;
                ++moved;
            }
            const double work = ReportedWork(reports[next]);
            progress.Reported(elapsed, reports[next++]);
            mustMove = work > previous;
            atReport = previous;
        }
        const double shown = progress.Shown(elapsed);
        ASSERT_GE(shown, previous) << elapsed;
        ASSERT_LT(shown, 1) << elapsed;
        // A step of the 20 ms is small, also where a report tells much more than was shown.
        ASSERT_LT(shown - previous, 0.05) << elapsed;
        previous = shown;
    }
    EXPECT_EQ(next, reports.size());
    EXPECT_GT(moved, static_cast<int>(reports.size() / 3)) << "the bar mostly held";
    EXPECT_GT(previous, 0.75);
    // A proof that runs on past its reports closes in on the end without reaching it.
    for (double elapsed = 10.2; elapsed < 1000; elapsed += 1)
        ASSERT_LT(progress.Shown(elapsed), 1);
    EXPECT_GT(progress.Shown(1000), 0.99);
}

// The prover tells a state again where it has not changed for a while; the bar goes on as if it
// had been told once.
TEST(ProofProgress, AStateToldAgainDoesNotHoldTheBar) {
    const ProverReport first = {2000, 2000, 0, 0, false};
    const ProverReport report = {2000, 1500, 12, 3, false};
    ProofProgress once(20);
    ProofProgress again(20);
    once.Reported(0.1, first);
    again.Reported(0.1, first);
    double toldAt = 0;
    for (double elapsed = 0.2; elapsed < 12; elapsed += 0.02) {
        if (elapsed >= 2 && toldAt == 0)
            once.Reported(elapsed, report);
        if (elapsed >= 2 && elapsed >= toldAt + 0.75) {
            again.Reported(elapsed, report);
            toldAt = elapsed;
        }
        ASSERT_EQ(again.Shown(elapsed), once.Shown(elapsed)) << elapsed;
    }
    EXPECT_GT(once.Shown(12), ReportedWork(report));
}

// A recorded proof's lines, each with its time, the answer last.
std::vector<std::pair<double, std::string>> RecordedLines(const RecordedProof& proof) {
    std::vector<std::pair<double, std::string>> lines;
    std::istringstream text(proof.lines);
    double at = 0;
    std::string line;
    while (text >> at && std::getline(text >> std::ws, line))
        lines.emplace_back(at, line);
    return lines;
}

// The bar over the lines of a proof, asked as the proof's thread asks it: each 20 ms and as a
// line is read. Each time with the fraction shown then; the last is the answer's.
std::vector<std::pair<double, double>>
BarOver(const std::vector<std::pair<double, std::string>>& lines, std::size_t digits) {
    const double answerAt = lines.back().first;
    std::vector<double> times;
    for (double at = 0.02; at < answerAt; at += 0.02)
        times.push_back(at);
    for (const auto& line : lines)
        times.push_back(line.first);
    std::sort(times.begin(), times.end());
    ProofProgress progress(EstimatedProofSeconds(digits));
    ProverReport report;
    std::size_t next = 0;
    std::vector<std::pair<double, double>> shown;
    for (const double at : times) {
        bool read = false;
        for (; next + 1 < lines.size() && lines[next].first <= at; ++next) {
            EXPECT_TRUE(ApplyProgressLine(lines[next].second, report)) << lines[next].second;
            read = true;
        }
        if (read)
            progress.Reported(at, report);
        shown.emplace_back(at, progress.Shown(at));
    }
    return shown;
}

// Real proofs of 300 to 1,000 digits, as the prover's lines came: the bar keeps near the time's
// share and stands near its end when the answer comes.
TEST(ProofProgress, FollowsRecordedProofsAndStandsNearTheEndAtTheAnswer) {
    for (const RecordedProof& proof : kRecordedProofs) {
        SCOPED_TRACE(proof.what);
        const auto lines = RecordedLines(proof);
        ASSERT_GT(lines.size(), 3u);
        ASSERT_EQ(lines.back().second, "prime");
        const double answerAt = lines.back().first;
        const auto shown = BarOver(lines, proof.digits);
        double previous = 0;
        for (const auto& [at, fraction] : shown) {
            ASSERT_GE(fraction, previous) << at;
            ASSERT_LT(fraction, 1) << at;
            EXPECT_NEAR(fraction, at / answerAt, 0.15) << at << " s of " << answerAt;
            previous = fraction;
        }
        EXPECT_GE(shown.back().second, 0.95);
        EXPECT_LE(shown.back().second, 0.99);
    }
}

// 10^999 + 7 as if its first level took a minute, its state told again each 0.75 s meanwhile:
// the bar moves all through it without reaching the end, then on with the work to the answer.
TEST(ProofProgress, AFirstLevelThatTakesLongKeepsTheBarMovingShortOfTheEnd) {
    const auto recorded = RecordedLines(kRecordedProofs[std::size(kRecordedProofs) - 1]);
    const auto settled = std::find_if(recorded.begin(), recorded.end(), [](const auto& line) {
        ProverReport report;
        return ApplyProgressLine(line.second, report) && report.levels > 0;
    });
    ASSERT_NE(settled, recorded.end());
    constexpr double kFirstLevelEnds = 60;
    std::vector<std::pair<double, std::string>> lines;
    for (double at = recorded.front().first; at < kFirstLevelEnds; at += 0.75)
        lines.emplace_back(at, recorded.front().second);
    for (auto line = settled; line != recorded.end(); ++line)
        lines.emplace_back(line->first - settled->first + kFirstLevelEnds, line->second);

    const auto shown = BarOver(lines, 1000);
    double previous = 0;
    double aSecondBefore = 0;
    double second = 1;
    for (const auto& [at, fraction] : shown) {
        ASSERT_GE(fraction, previous) << at;
        ASSERT_LT(fraction, 1) << at;
        if (at >= second && at < kFirstLevelEnds) {
            EXPECT_GT(fraction, aSecondBefore) << "the bar stood still at " << at << " s";
            EXPECT_LT(fraction, 0.95) << at;
            aSecondBefore = fraction;
            ++second;
        }
        previous = fraction;
    }
    EXPECT_GE(shown.back().second, 0.95);
}

TEST(ProofProgress, AReportThatTellsMoreMovesTheBarThereWithoutAJump) {
    ProofProgress progress(100);
    progress.Shown(0.5);
    progress.Reported(0.5, {1262, 1262, 0, 0, false});
    const double before = progress.Shown(1.0);
    EXPECT_LT(before, 0.02);
    progress.Reported(1.0, {1262, 55, 58, 57, false});
    const double next = progress.Shown(1.02);
    EXPECT_GT(next, before);
    EXPECT_LT(next, 0.2);
    double shown = next;
    for (double elapsed = 1.04; elapsed < 2; elapsed += 0.02)
        shown = progress.Shown(elapsed);
    EXPECT_GT(shown, ReportedWork({1262, 55, 58, 57, false}) - 0.01);
}

} // namespace
} // namespace zintrova::test
