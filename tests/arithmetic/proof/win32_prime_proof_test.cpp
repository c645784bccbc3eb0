// The proof on Windows, with the prover built for it: gp's verdicts (written into the table when
// the test is built) agree, its progress is read as it comes, a stop ends the prover, and a
// program that is killed takes its prover with it.

#include "arithmetic/proof/prime_proof.hpp"
#include "arithmetic/proof/prover_process.hpp"
#include "arithmetic/verdict/primality.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

namespace zintrova::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Row {
    const char* number;
    int prime; // gp's isprime
};
const Row kRows[] = {
#include "proof_table.inc"
};

// The prover built beside the program, two folders above this test.
fs::path BuiltProver() {
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(std::wstring(self, length)).parent_path() / ZINTROVA_TEST_PROVER_FOLDER /
           "zintrova95-prover.exe";
}

// The provers that are children of the process `parent`.
std::vector<DWORD> ProversOf(DWORD parent) {
    std::vector<DWORD> found;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == parent &&
            _wcsicmp(entry.szExeFile, L"zintrova95-prover.exe") == 0)
            found.push_back(entry.th32ProcessID);
    }
    ::CloseHandle(snapshot);
    return found;
}

class Win32Prover : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_regular_file(BuiltProver())) << BuiltProver().string();
        UseProver(BuiltProver());
    }
    void TearDown() override { UseProver({}); }
};

TEST_F(Win32Prover, AgreesWithGp) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.number).substr(0, 40) + "... (" +
                     std::to_string(std::strlen(row.number)) + " digits)");
        EXPECT_EQ(ProvePrime(mpz_class(row.number), {}, {}),
                  row.prime ? ProofOutcome::Proven : ProofOutcome::Composite);
        EXPECT_EQ(JudgeNumber(row.number), row.prime ? Verdict::Prime : Verdict::NotPrime);
    }
    EXPECT_TRUE(ProversOf(::GetCurrentProcessId()).empty());
}

TEST_F(Win32Prover, AStopEndsTheProverAndTheNextProofIsAnswered) {
    std::stop_source stop;
    std::atomic<HANDLE> seen{nullptr};
    ProofOutcome outcome = ProofOutcome::Unknown;
    // Stopped from another thread at the first report that finds the prover at work, which waits
    // for that stop: the proof cannot end before it.
    std::thread proof([&] {
        outcome = ProvePrime(mpz_class(ZINTROVA_LONG_PRIME), stop.get_token(), [&](double) {
            const std::vector<DWORD> provers = ProversOf(::GetCurrentProcessId());
            if (seen == nullptr && provers.size() == 1)
                seen = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                     provers[0]);
            for (int i = 0; seen != nullptr && !stop.stop_requested() && i < 120'000; ++i)
                std::this_thread::sleep_for(1ms);
        });
    });
    for (int i = 0; seen == nullptr && i < 120'000; ++i)
        std::this_thread::sleep_for(1ms);
    stop.request_stop();
    proof.join();

    ASSERT_NE(seen.load(), nullptr) << "the prover was never seen at work";
    EXPECT_EQ(outcome, ProofOutcome::Stopped);
    EXPECT_TRUE(ProversOf(::GetCurrentProcessId()).empty()) << "a prover outlived its stop";
    // Ended, not waited out: a prover that finishes its proof ends with 0.
    DWORD code = 0;
    EXPECT_TRUE(::GetExitCodeProcess(seen, &code));
    EXPECT_NE(code, 0u) << "the stop waited for the proof's end";
    EXPECT_NE(code, STILL_ACTIVE);
    ::CloseHandle(seen);
    EXPECT_EQ(ProvePrime(mpz_class("618970019642690137449562111"), {}, {}), ProofOutcome::Proven);
}

// The prover for Windows tells its progress before its answer, in lines that end in CR LF, and
// the bar rises through it.
TEST_F(Win32Prover, ReportsItsProgressBeforeItsAnswer) {
    const mpz_class n(ZINTROVA_LONG_PRIME);
    std::uint64_t reports = 0;
    std::optional<ProverReport> last;
    {
        ProverProcess process(BuiltProver(), ZINTROVA_LONG_PRIME);
        ProverProcess::State state = ProverProcess::State::Running;
        for (auto waited = 0ms; state == ProverProcess::State::Running && waited < 300s;
             waited += 20ms)
            state = process.Wait(20ms);
        ASSERT_EQ(state, ProverProcess::State::Answered);
        EXPECT_EQ(process.answer(), "prime");
        reports = process.output().reports();
        last = process.output().report();
    }
    EXPECT_GE(reports, 3u);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->bits, mpz_sizeinbase(n.get_mpz_t(), 2));
    EXPECT_GT(ReportedWork(*last), 0.3);

    std::vector<double> shown;
    EXPECT_EQ(ProvePrime(n, {}, [&](double done) { shown.push_back(done); }), ProofOutcome::Proven);
    ASSERT_GT(shown.size(), 10u);
    for (std::size_t i = 1; i < shown.size(); ++i)
        ASSERT_GE(shown[i], shown[i - 1]) << i;
    EXPECT_LT(shown.back(), 1.0);
    EXPECT_GT(shown.back(), shown.front() + 0.2);
    EXPECT_TRUE(ProversOf(::GetCurrentProcessId()).empty());
}

constexpr const wchar_t* kUntilKilled = L"ZINTROVA_TEST_PROVE_UNTIL_KILLED";
constexpr const char* kStandIn = "ZINTROVA_TEST_STAND_IN_PROVER";

// Run as the child of the next test: asks a stand-in prover, which never answers, and waits to
// be killed.
TEST_F(Win32Prover, ProvesUntilKilled) {
    const wchar_t* standIn = ::_wgetenv(kUntilKilled);
    if (standIn == nullptr)
        GTEST_SKIP() << "only as the child of AProgramKilledTakesItsProverWithIt";
    UseProver(standIn);
    ::SetEnvironmentVariableA(kStandIn, "1");
    ProvePrime(mpz_class("618970019642690137449562111"), {}, {});
}

TEST_F(Win32Prover, AProgramKilledTakesItsProverWithIt) {
    // The stand-in is this test program under the prover's name, in a folder whose name is not
    // ASCII, as a user's may not be.
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path folder = fs::temp_directory_path() / L"zintrova-pr\u00fcfer";
    fs::create_directories(folder);
    const fs::path standIn = folder / "zintrova95-prover.exe";
    fs::copy_file(std::wstring(self, length), standIn, fs::copy_options::overwrite_existing);

    std::wstring command = L"\"" + std::wstring(self, length) +
                           L"\" --gtest_filter=Win32Prover.ProvesUntilKilled --gtest_brief=1";
    ASSERT_TRUE(::SetEnvironmentVariableW(kUntilKilled, standIn.c_str()));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const BOOL started = ::CreateProcessW(self, command.data(), nullptr, nullptr, FALSE,
                                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child);
    ::SetEnvironmentVariableW(kUntilKilled, nullptr);
    ASSERT_TRUE(started);
    ::CloseHandle(child.hThread);

    std::vector<DWORD> provers;
    for (auto waited = 0ms; provers.empty() && waited < 30s; waited += 50ms) {
        std::this_thread::sleep_for(50ms);
        provers = ProversOf(child.dwProcessId);
    }
    HANDLE prover = provers.size() == 1
                        ? ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, provers[0])
                        : nullptr;

    // As the task manager ends a program: no chance to clean up.
    ::TerminateProcess(child.hProcess, 9);
    ::WaitForSingleObject(child.hProcess, INFINITE);
    ::CloseHandle(child.hProcess);
    ASSERT_NE(prover, nullptr) << "the child started no prover";
    const DWORD waited = ::WaitForSingleObject(prover, 10000);
    if (waited != WAIT_OBJECT_0)
        ::TerminateProcess(prover, 1);
    ::WaitForSingleObject(prover, INFINITE);
    ::CloseHandle(prover);
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "the prover outlived the program that started it";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
} // namespace zintrova::test

int main(int argc, char* argv[]) {
    // Started as a stand-in prover: never answers, as a prover whose proof runs on.
    if (std::getenv(zintrova::test::kStandIn) != nullptr) {
        ::Sleep(INFINITE);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
