#include "arithmetic/proof/prime_proof.hpp"
#include "arithmetic/proof/prover_output.hpp"
#include "arithmetic/proof/prover_process.hpp"
#include "arithmetic/verdict/primality.hpp"
#include "tests/support/ask_gp.hpp"
#include "tests/support/child_processes.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zintrova::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> AskGp(const std::string& script) {
    return zintrova::test::AskGp(ZINTROVA_TEST_GP, script);
}

class RealProver : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(ZINTROVA_TEST_PROVER).empty() || std::string(ZINTROVA_TEST_GP).empty())
            GTEST_SKIP() << "built without FLINT, or no gp to compare with";
        UseProver(ZINTROVA_TEST_PROVER);
    }
    void TearDown() override { UseProver({}); }
};

// Each row is a gp line that sets n, and the flag of gp's isprime where its default proof of a
// long number would take minutes; gp's isprime, a proof of its own, is the oracle.
TEST_F(RealProver, AgreesWithGpOnPrimesAndCompositesUpToTheLimit) {
    const std::vector<std::string> rows = {
        "n = nextprime(2^64)",
        "n = 2^89 - 1",
        "n = randomprime([10^20, 10^21])",
        "n = randomprime([10^49, 10^50])",
        "n = randomprime([10^99, 10^100])",
        "n = randomprime([10^199, 10^200])",
        "n = randomprime([10^299, 10^300])",
        // n - 1 factors at once, n + 1 does not; gp's proof from n - 1 answers at once too
        "k = 1; while(!ispseudoprime(k * 2^1600 + 1), k += 2); n = k * 2^1600 + 1; flag = 1",
        // n + 1 factors at once
        "n = 2^521 - 1",
        // n - 1 is twice a prime of 100 digits
        "q = randomprime([10^99, 10^100]); while(!ispseudoprime(2 * q + 1), q = nextprime(q + 1)); "
        "n = 2 * q + 1",
        // composites: a strong pseudoprime to the first twelve prime bases, a Carmichael
        // number, and a product of two primes of 60 digits
        "n = 318665857834031151167461",
        "k = 10^8; while(!(isprime(6*k+1) && isprime(12*k+1) && isprime(18*k+1)), k++); "
        "n = (6*k+1) * (12*k+1) * (18*k+1)",
        "n = randomprime([10^59, 10^60]) * randomprime([10^59, 10^60])",
        // a Carmichael number that is a strong pseudoprime to base 2, on which the n - 1 and
        // n + 1 theorems would look for a base for minutes
        "n = 3329793221157599479217929",
    };
    std::string script = "setrand(20261214);\n";
    for (const std::string& row : rows)
        script += "flag = 0; " + row + "; print(n); print(isprime(n, flag));\n";
    const std::vector<std::string> answers = AskGp(script);
    ASSERT_EQ(answers.size(), 2 * rows.size()) << "gp did not answer every row";

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const mpz_class n(answers[2 * i], 10);
        const bool gpSaysPrime = answers[2 * i + 1] == "1";
        SCOPED_TRACE(rows[i] + " = " + answers[2 * i].substr(0, 40) + "... (" +
                     std::to_string(answers[2 * i].size()) + " digits)");
        ASSERT_LE(answers[2 * i].size(), kMaxProofDigits);
        EXPECT_EQ(ProvePrime(n, {}, {}),
                  gpSaysPrime ? ProofOutcome::Proven : ProofOutcome::Composite);
        EXPECT_EQ(JudgeNumber(answers[2 * i]), gpSaysPrime ? Verdict::Prime : Verdict::NotPrime);
    }
}

// The prover shares its work among threads; where the system starts none (strace fails every
// clone3 call, as a limit on the user's processes would), it does all of it on one. Where the
// first it starts, the elliptic-curve proof's writer of progress lines, cannot start, the proof
// writes them itself.
TEST_F(RealProver, ProvesWhenNoThreadCanStart) {
    const std::vector<std::string> answers =
        AskGp("setrand(9); print(randomprime([10^149, 10^150])); "
              "print(randomprime([10^379, 10^380]))");
    ASSERT_EQ(answers.size(), 2u);
    struct Case {
        const char* what;
        std::string number;
        const char* failed;
    } cases[] = {
        {"every thread, by the Jacobi-sum test", answers[0], "clone3:error=EAGAIN"},
        {"every thread, by the elliptic-curve proof", answers[1], "clone3:error=EAGAIN"},
        {"the first, by the elliptic-curve proof", answers[1], "clone3:error=EAGAIN:when=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // LeakSanitizer, in the sanitizer build, cannot work under strace's ptrace.
        const std::string command = "echo " + c.number +
                                    " | ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null "
                                    "-e trace=clone3 -e inject=" +
                                    c.failed + " " + std::string(ZINTROVA_TEST_PROVER) + " 2>&1";
        std::vector<std::string> lines;
        int status = -1;
        if (FILE* out = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, out) != nullptr)
                lines.emplace_back(buffer);
            status = ::pclose(out);
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "prime\n");
        EXPECT_EQ(status, 0);
        // The Jacobi-sum test tells nothing; the elliptic-curve proof, from 200 digits, does.
        lines.pop_back();
        EXPECT_EQ(lines.size() > 1, c.number.size() >= 200);
        ProverReport report;
        for (std::string& line : lines) {
            ASSERT_EQ(line.back(), '\n');
            line.pop_back();
            EXPECT_TRUE(ApplyProgressLine(line, report)) << line;
        }
    }
}

// Every line the prover writes for `number`, read whole once it has ended, so that none is
// missed however fast the lines come.
std::vector<std::string> ProverLines(const std::string& number) {
    const std::string command = "echo " + number + " | '" + ZINTROVA_TEST_PROVER + "'";
    std::vector<std::string> lines;
    FILE* output = ::popen(command.c_str(), "r");
    if (output == nullptr)
        return lines;
    std::string line;
    for (int c = std::fgetc(output); c != EOF; c = std::fgetc(output)) {
        if (c != '\n') {
            line += static_cast<char>(c);
        } else {
            lines.push_back(line);
            line.clear();
        }
    }
    ::pclose(output);
    return lines;
}

// A 380-digit prime, proven by the elliptic-curve proof: the prover's progress lines come
// before its "prime", from the way down's top through its first level to the check, however
// quick the proof, and the bar never falls nor reaches the end. (How far it rises with the lines
// is the stand-in's to show, whose lines come when the test says: a real proof of a fraction of
// a second may answer before the bar is shown twice.)
TEST_F(RealProver, ReportsItsProgressBeforeItsAnswerAndTheBarRisesWithIt) {
    const std::vector<std::string> answers =
        AskGp("setrand(7); print(randomprime([10^379, 10^380]))");
    ASSERT_EQ(answers.size(), 1u);
    const mpz_class n(answers[0], 10);
    const std::size_t bits = mpz_sizeinbase(n.get_mpz_t(), 2);

    const std::vector<std::string> lines = ProverLines(answers[0]);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "prime");
    std::vector<ProverReport> reports;
    ProverReport report{};
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        ASSERT_TRUE(ApplyProgressLine(lines[i], report)) << lines[i];
        reports.push_back(report);
    }
    // A state that holds for a while is told again.
    reports.erase(std::unique(reports.begin(), reports.end()), reports.end());
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), (ProverReport{static_cast<std::uint32_t>(bits),
                                             static_cast<std::uint32_t>(bits), 0, 0, false}));
    for (const ProverReport& report : reports)
        EXPECT_EQ(report.bits, bits);
    EXPECT_GT(reports[1].levels, 0u);
    EXPECT_LT(reports[1].levelBits, bits);
    EXPECT_TRUE(reports.back().checking) << "the check was never told";
    EXPECT_GT(ReportedWork(reports.back()), ReportedWork(reports[1]));
    EXPECT_GT(ReportedWork(reports.back()), 0.3);

    std::vector<double> shown;
    EXPECT_EQ(ProvePrime(n, {}, [&](double done) { shown.push_back(done); }), ProofOutcome::Proven);
    for (std::size_t i = 1; i < shown.size(); ++i)
        ASSERT_GE(shown[i], shown[i - 1]) << i;
    for (const double done : shown)
        EXPECT_LT(done, 1.0);
}

TEST_F(RealProver, AStopEndsTheProverAndTheNextProofIsAnswered) {
    const std::vector<std::string> answers =
        AskGp("setrand(5); print(randomprime([10^479, 10^480]))");
    ASSERT_EQ(answers.size(), 1u);
    const mpz_class n(answers[0], 10);

    std::stop_source stop;
    std::vector<double> shown;
    std::atomic<int> running{0};
    ProofOutcome outcome = ProofOutcome::Unknown;
    // Stopped from another thread at the first report that finds the prover at work, which waits
    // for that stop.
    std::thread proof([&] {
        outcome = ProvePrime(n, stop.get_token(), [&](double done) {
            shown.push_back(done);
            running = static_cast<int>(ChildProcesses().size());
            for (int i = 0; running.load() > 0 && !stop.stop_requested() && i < 120'000; ++i)
                std::this_thread::sleep_for(1ms);
        });
    });
    for (int i = 0; running.load() == 0 && i < 120'000; ++i)
        std::this_thread::sleep_for(1ms);
    stop.request_stop();
    proof.join();

    EXPECT_EQ(outcome, ProofOutcome::Stopped);
    EXPECT_EQ(running.load(), 1) << "the prover was never seen at work";
    EXPECT_TRUE(ChildProcesses().empty()) << "a prover outlived its stop";
    ASSERT_FALSE(shown.empty());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_LT(shown[i], 1.0);
        if (i > 0) {
            EXPECT_GE(shown[i], shown[i - 1]);
        }
    }
    EXPECT_EQ(ProvePrime(mpz_class("618970019642690137449562111"), {}, {}), ProofOutcome::Proven);
}

// Stand-in provers, shell scripts, show how each answer of a prover is taken.
class StandInProver : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("zintrova-prover-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        UseProver({});
        fs::remove_all(folder_);
    }
    // A prover that runs `body` in sh; it notes each start in "asked".
    fs::path Write(const std::string& body) {
        const fs::path script = folder_ / "prover";
        std::ofstream(script) << "#!/bin/sh\necho >> '" << (folder_ / "asked").string() << "'\n"
                              << body << '\n';
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }
    int Asked() const {
        std::ifstream asked(folder_ / "asked");
        return static_cast<int>(std::count(std::istreambuf_iterator<char>(asked),
                                           std::istreambuf_iterator<char>(), '\n'));
    }
    fs::path folder_;
};

// The 27-digit Mersenne prime 2^89 - 1 passes the probable-prime test; the prover then decides.
constexpr const char* kPrime = "618970019642690137449562111";

TEST_F(StandInProver, EachAnswerDecidesOrLeavesTheProbablePrimeVerdict) {
    struct Case {
        const char* what;
        const char* body;
        ProofOutcome outcome;
        Verdict verdict;
    } cases[] = {
        {"proof", "read n; echo prime", ProofOutcome::Proven, Verdict::Prime},
        {"a pseudoprime found", "read n; echo composite", ProofOutcome::Composite,
         Verdict::NotPrime},
        {"no proof", "read n; echo unknown", ProofOutcome::Unknown, Verdict::Prime},
        {"an answer it does not know", "read n; echo maybe", ProofOutcome::Unknown, Verdict::Prime},
        {"crash", "read n; kill -SEGV $$", ProofOutcome::Unknown, Verdict::Prime},
        {"an answer, then an error", "read n; echo composite; exit 3", ProofOutcome::Unknown,
         Verdict::Prime},
        {"silence", "read n", ProofOutcome::Unknown, Verdict::Prime},
        {"output closed, then the answer's end", "read n; exec >&-; sleep 0.2",
         ProofOutcome::Unknown, Verdict::Prime},
        {"not reading its question", "echo prime", ProofOutcome::Proven, Verdict::Prime},
        {"progress, then the answer",
         "read n; echo 'ecpp 90 90 0 0'; echo 'ecpp 90 60 2 1'; echo check; echo composite",
         ProofOutcome::Composite, Verdict::NotPrime},
        {"garbage before the answer", "read n; echo hello; echo prime", ProofOutcome::Unknown,
         Verdict::Prime},
        {"garbage between progress and the answer",
         "read n; echo 'ecpp 90 90 0 0'; echo 'ecpp 90 60 2'; echo composite",
         ProofOutcome::Unknown, Verdict::Prime},
        {"an answer, then another", "read n; echo prime; echo composite", ProofOutcome::Unknown,
         Verdict::Prime},
        {"a line too long", "read n; head -c 5000 /dev/zero | tr '\\0' 7; echo; echo prime",
         ProofOutcome::Unknown, Verdict::Prime},
        // not waited out: such output is no prover's, whatever it would write next
        {"a line without end", "read n; exec tr '\\0' 7 < /dev/zero", ProofOutcome::Unknown,
         Verdict::Prime},
        {"garbage without end", "read n; exec yes hello", ProofOutcome::Unknown, Verdict::Prime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseProver(Write(c.body));
        EXPECT_EQ(ProvePrime(mpz_class(kPrime), {}, {}), c.outcome);
        EXPECT_EQ(JudgeNumber(kPrime), c.verdict);
        EXPECT_TRUE(ChildProcesses().empty());
    }
}

TEST_F(StandInProver, NoProverOrOneThatCannotStartLeavesTheProbablePrimeVerdict) {
    const fs::path notExecutable = folder_ / "plain";
    std::ofstream(notExecutable) << "#!/bin/sh\necho composite\n";
    for (const fs::path& program : {fs::path(), folder_ / "missing", notExecutable}) {
        SCOPED_TRACE(program.string());
        UseProver(program);
        EXPECT_EQ(ProvePrime(mpz_class(kPrime), {}, {}), ProofOutcome::Unknown);
        EXPECT_EQ(JudgeNumber(kPrime), Verdict::Prime);
    }
}

TEST_F(StandInProver, AskedOnlyForProbablePrimesFrom2To64UpToTheLimit) {
    UseProver(Write("read n; echo composite"));
    mpz_class longPrime; // 2^4423 - 1, 1,332 digits
    mpz_ui_pow_ui(longPrime.get_mpz_t(), 2, 4423);
    longPrime -= 1;
    struct Case {
        std::string number;
        Verdict verdict;
    } cases[] = {
        {"18446744073709551557", Verdict::Prime},        // 2^64 - 59, proven by the test alone
        {longPrime.get_str(), Verdict::Prime},           // past the limit
        {"318665857834031151167461", Verdict::NotPrime}, // found composite by the test
        {"100000000000000000000000001", Verdict::NotPrime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number.substr(0, 30));
        EXPECT_EQ(JudgeNumber(c.number), c.verdict);
    }
    EXPECT_EQ(Asked(), 0);
    EXPECT_EQ(JudgeNumber(kPrime), Verdict::NotPrime);
    EXPECT_EQ(Asked(), 1);
}

TEST_F(StandInProver, AStopEndsAProverThatWouldRunOn) {
    const fs::path pidFile = folder_ / "pid";
    // The pid whole, renamed into place, then a wait that only the stop ends.
    UseProver(Write("echo $$ > '" + pidFile.string() + ".part'; mv '" + pidFile.string() +
                    ".part' '" + pidFile.string() + "'; exec sleep 600"));
    std::stop_source stop;
    Verdict verdict = Verdict::Prime;
    std::thread check([&] { verdict = JudgeNumber(kPrime, stop.get_token()); });
    for (int i = 0; !fs::exists(pidFile) && i < 120'000; ++i)
        std::this_thread::sleep_for(1ms);
    stop.request_stop();
    check.join();

    EXPECT_EQ(verdict, Verdict::Stopped);
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), -1) << "the stopped prover still runs";
    EXPECT_EQ(errno, ESRCH);
}

// The memory the test process holds, in bytes.
std::size_t Resident() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Progress lines without end, as fast as a prover can write them: the bar follows them, a stop
// still ends the prover, and what was read is not kept.
TEST_F(StandInProver, AStopEndsAProverThatReportsWithoutEndAndItsLinesAreNotKept) {
    const fs::path pidFile = folder_ / "pid";
    UseProver(Write("echo $$ > '" + pidFile.string() + "'; exec yes 'ecpp 90 60 2 1'"));
    std::stop_source stop;
    ProofOutcome outcome = ProofOutcome::Unknown;
    std::atomic<int> told{0};
    std::atomic<double> shown{0};
    const std::size_t before = Resident();
    // Measured and stopped at the 50th report, while the lines still come.
    std::size_t during = 0;
    std::thread proof([&] {
        outcome = ProvePrime(mpz_class(kPrime), stop.get_token(), [&](double done) {
            shown = done;
            if (++told == 50) {
                during = Resident();
                stop.request_stop();
            }
        });
    });
    proof.join();

    EXPECT_EQ(outcome, ProofOutcome::Stopped);
    EXPECT_GE(told.load(), 50) << "the bar was not told while the lines came";
    EXPECT_GT(shown.load(), 0.0);
    EXPECT_LT(shown.load(), 1.0);
    // A second of `yes` is hundreds of megabytes.
    EXPECT_LT(during, before + (64u << 20)) << "the lines read were kept";
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), -1) << "the stopped prover still runs";
    EXPECT_EQ(errno, ESRCH);
}

// A 500-digit number, whose proof the time estimate puts at about 5 s: the bar follows the
// reported work, which says far more, and a backtrack does not take it back. The stand-in
// writes each line when the bar lets it, one at each of its first reports, and its answer once
// the bar stands past the check's share (or, should it never, after a minute).
TEST_F(StandInProver, TheBarFollowsTheReportedWork) {
    const std::string n = "1" + std::string(699, '0');
    ASSERT_GT(EstimatedProofSeconds(n.size()), 4.0);
    const fs::path steps = folder_ / "steps";
    ASSERT_EQ(::mkfifo(steps.c_str(), 0600), 0);
    // Open for reading and writing here, so that the stand-in's opening never waits.
    const int release = ::open(steps.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(release, 0);
    UseProver(Write("read n; exec 3< '" + steps.string() +
                    "'; for line in 'ecpp 2326 2326 0 0' 'ecpp 2326 1300 35 10' "
                    "'ecpp 2326 1500 25 10' check prime; do read go <&3; echo \"$line\"; done"));
    std::vector<double> shown;
    int released = 0;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(
        ProvePrime(mpz_class(n), {},
                   [&](double done) {
                       shown.push_back(done);
                       if (released < 4 ||
                           (released == 4 &&
                            (done > 0.85 || std::chrono::steady_clock::now() - started > 60s))) {
                           ++released;
                           (void)!::write(release, "go\n", 3);
                       }
                   }),
        ProofOutcome::Proven);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    ::close(release);

    ASSERT_GE(shown.size(), 5u);
    for (std::size_t i = 1; i < shown.size(); ++i)
        ASSERT_GE(shown[i], shown[i - 1]) << i;
    EXPECT_LT(shown.back(), 1.0);
    // The check's report leaves only its own share, and the bar is there before the answer.
    EXPECT_GT(shown.back(), 0.85);
    EXPECT_GT(shown.back(), EstimatedFraction(took.count(), EstimatedProofSeconds(n.size())) + 0.2);
}

} // namespace
} // namespace zintrova::test
