// A failed proof is not a proof: a prover that ends without an answer is started once more on
// the same number, on one thread, and only a second failure leaves the Baillie-PSW verdict; a
// stop is no failure. With stand-in provers for every way of ending, and the real prover killed
// mid-proof.

#include "arithmetic/proof/prime_proof.hpp"
#include "arithmetic/verdict/primality.hpp"
#include "tests/support/child_processes.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zintrova::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The 27-digit Mersenne prime 2^89 - 1 passes the probable-prime test; the prover then decides.
constexpr const char* kPrime = "618970019642690137449562111";

std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class StandInRetry : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("zintrova-retry-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        UseProver({});
        fs::remove_all(folder_);
    }
    // A prover that runs `body` in sh, its command line noted first in "asked", a line a start.
    // Its own first start finds no file "started" in the folder, and makes it.
    void Use(const std::string& body) {
        const fs::path script = folder_ / "prover";
        std::ofstream(script) << "#!/bin/sh\ncd '" << folder_.string()
                              << "'\necho \"$*\" >> asked\n"
                              << "if [ -e started ]; then again=1; fi; : > started\n"
                              << body << '\n';
        fs::permissions(script, fs::perms::owner_all);
        fs::remove(folder_ / "asked");
        fs::remove(folder_ / "started");
        UseProver(script);
    }
    std::vector<std::string> Asked() const { return Lines(folder_ / "asked"); }
    fs::path folder_;
};

TEST_F(StandInRetry, AProverThatEndsWithoutAnAnswerIsAskedOnceMoreOnOneThread) {
    struct Case {
        const char* what;
        const char* body;
        ProofOutcome outcome;
        std::size_t asked;
    } cases[] = {
        {"killed, then proven", "[ -n \"$again\" ] || kill -9 $$; read n; echo prime",
         ProofOutcome::Proven, 2},
        {"killed mid-proof, then proven",
         "read n; echo 'ecpp 90 90 0 0'; echo 'ecpp 90 60 2 1'; [ -n \"$again\" ] || kill -9 $$; "
         "echo check; echo prime",
         ProofOutcome::Proven, 2},
        {"crashed, then found composite",
         "read n; [ -n \"$again\" ] || kill -SEGV $$; echo composite", ProofOutcome::Composite, 2},
        {"out of memory twice, as GNU MP ends it",
         "read n; echo 'ecpp 90 90 0 0'; echo 'GNU MP: Cannot allocate memory' >&2; kill -ABRT $$",
         ProofOutcome::Unknown, 2},
        {"killed twice", "kill -9 $$", ProofOutcome::Unknown, 2},
        {"an error twice", "read n; exit 3", ProofOutcome::Unknown, 2},
        {"no answer, then unknown", "read n; [ -n \"$again\" ] || exit 0; echo unknown",
         ProofOutcome::Unknown, 2},
        // answers, which a second run would only repeat
        {"unknown", "read n; echo unknown", ProofOutcome::Unknown, 1},
        {"composite", "read n; echo composite", ProofOutcome::Composite, 1},
        {"prime", "read n; echo prime", ProofOutcome::Proven, 1},
    };
    const std::string parent = std::to_string(::getpid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use(c.body);
        std::vector<double> shown;
        EXPECT_EQ(ProvePrime(mpz_class(kPrime), {}, [&](double done) { shown.push_back(done); }),
                  c.outcome);
        const std::vector<std::string> asked = Asked();
        ASSERT_EQ(asked.size(), c.asked);
        EXPECT_EQ(asked[0], parent);
        if (asked.size() > 1) {
            EXPECT_EQ(asked[1], parent + " --threads 1");
        }
        for (std::size_t i = 1; i < shown.size(); ++i)
            ASSERT_GE(shown[i], shown[i - 1]) << "the bar went back over the second run";
        for (const double done : shown)
            ASSERT_LT(done, 1);
        EXPECT_TRUE(ChildProcesses().empty());
    }
}

// A stop while the prover runs ends it, and is no failure to try again.
TEST_F(StandInRetry, AStopIsNotTriedAgain) {
    Use("exec sleep 600");
    std::stop_source stop;
    ProofOutcome outcome = ProofOutcome::Unknown;
    std::thread proof([&] { outcome = ProvePrime(mpz_class(kPrime), stop.get_token(), {}); });
    for (auto waited = 0ms; Asked().empty() && waited < 20s; waited += 10ms)
        std::this_thread::sleep_for(10ms);
    stop.request_stop();
    proof.join();
    EXPECT_EQ(outcome, ProofOutcome::Stopped);
    EXPECT_EQ(Asked().size(), 1u);
    EXPECT_TRUE(ChildProcesses().empty()) << "a prover outlived its stop";
}

// A prime of 600 digits, whose proof is seconds of work past its first progress line.
mpz_class LongPrime() {
    gmp_randclass random(gmp_randinit_default);
    random.seed(33);
    mpz_class n = random.get_z_bits(1993);
    mpz_nextprime(n.get_mpz_t(), n.get_mpz_t());
    return n;
}

class RealProverRetry : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(ZINTROVA_TEST_PROVER).empty())
            GTEST_SKIP() << "built without FLINT";
        UseProver(ZINTROVA_TEST_PROVER);
    }
    void TearDown() override {
        SetProverHeard({});
        UseProver({});
    }
    // Every prover heard from, by its command line; the first `kills` of them killed as
    // `kill -9` does, as soon as their first progress line is read.
    void KillFirst(int kills) {
        SetProverHeard([this, kills](std::int64_t id) {
            std::lock_guard lock(mutex_);
            heard_.push_back(CommandLine(static_cast<pid_t>(id)));
            if (static_cast<int>(heard_.size()) <= kills)
                ::kill(static_cast<pid_t>(id), SIGKILL);
        });
    }
    std::vector<std::string> Heard() {
        std::lock_guard lock(mutex_);
        return heard_;
    }
    std::mutex mutex_;
    std::vector<std::string> heard_;
};

TEST_F(RealProverRetry, AProverKilledMidProofIsProvenAgainOnOneThread) {
    KillFirst(1);
    std::vector<double> shown;
    EXPECT_EQ(ProvePrime(LongPrime(), {}, [&](double done) { shown.push_back(done); }),
              ProofOutcome::Proven);
    const std::vector<std::string> heard = Heard();
    ASSERT_EQ(heard.size(), 2u) << "the second proof was not heard";
    const std::string started =
        std::string(ZINTROVA_TEST_PROVER) + " " + std::to_string(::getpid());
    EXPECT_EQ(heard[0], started);
    EXPECT_EQ(heard[1], started + " --threads 1");
    for (std::size_t i = 1; i < shown.size(); ++i)
        ASSERT_GE(shown[i], shown[i - 1]) << i;
    EXPECT_TRUE(ChildProcesses().empty());
}

TEST_F(RealProverRetry, AProverKilledTwiceLeavesTheBailliePswVerdict) {
    const mpz_class n = LongPrime();
    KillFirst(4);
    EXPECT_EQ(ProvePrime(n, {}, {}), ProofOutcome::Unknown);
    EXPECT_TRUE(ChildProcesses().empty()) << "a prover still runs";
    // The window's verdict, by way of the same two proofs.
    EXPECT_EQ(JudgeNumber(n.get_str()), Verdict::Prime);
    EXPECT_TRUE(ChildProcesses().empty()) << "a prover still runs";
    EXPECT_EQ(Heard().size(), 4u);
}

// The threads a prover starts, counted by strace: --threads reaches the proof's own.
std::size_t ThreadsStarted(const std::string& arguments, const mpz_class& n) {
    const fs::path trace =
        fs::temp_directory_path() / ("zintrova-threads-" + std::to_string(::getpid()));
    const std::string command = "echo " + n.get_str() +
                                " | ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o " +
                                trace.string() + " -e trace=clone,clone3 " +
                                std::string(ZINTROVA_TEST_PROVER) + " " + arguments;
    std::string answer;
    if (FILE* out = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, out) != nullptr)
            answer = buffer;
        ::pclose(out);
    }
    EXPECT_EQ(answer, "prime\n") << arguments;
    std::size_t started = 0;
    for (const std::string& line : Lines(trace))
        if (line.find("clone") != std::string::npos && line.find("resumed") == std::string::npos)
            ++started;
    fs::remove(trace);
    return started;
}

TEST_F(RealProverRetry, TheThreadCountOfTheCommandLineReachesTheProof) {
    cpu_set_t cores;
    ASSERT_EQ(::sched_getaffinity(0, sizeof cores, &cores), 0);
    mpz_class n;
    mpz_ui_pow_ui(n.get_mpz_t(), 7, 355);
    mpz_nextprime(n.get_mpz_t(), n.get_mpz_t());
    // The one thread besides the proof's writes its progress lines.
    EXPECT_EQ(ThreadsStarted("--threads 1", n), 1u);
    if (CPU_COUNT(&cores) >= 2) {
        EXPECT_GT(ThreadsStarted("--threads 2", n), 1u);
    }
}

} // namespace
} // namespace zintrova::test
