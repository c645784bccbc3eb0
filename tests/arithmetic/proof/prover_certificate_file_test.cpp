// The prover's --certificate FILE on real files: written beside FILE and put in its place once
// whole, so that a failure of any kind leaves FILE as it was and nothing beside it; and a FILE
// that is no regular file refused plainly before the proof.

#include "tests/support/ask_gp.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmpxx.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zintrova::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

// How the prover is started: the limits and the user of its process, and where its standard
// output goes (a file of the run's own, unless a descriptor is given).
struct Start {
    std::vector<std::string> arguments;
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool ignoreFileSizeSignal = false;
    bool asNobody = false;
    int output = -1;
};

struct ProverRun {
    pid_t pid = -1;
    int status = -1;
    std::string output;
    std::string errors;
};

class CertificateFile : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(ZINTROVA_TEST_PROVER).empty())
            GTEST_SKIP() << "built without FLINT";
        folder_ = fs::temp_directory_path() / ("zintrova-cert-" + std::to_string(::getpid()));
        work_ = fs::temp_directory_path() / ("zintrova-cert-run-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        fs::create_directories(work_);
        // A prime of 300 digits: its elliptic-curve proof writes a certificate of some 30 kB and
        // progress lines first.
        mpz_class n;
        mpz_ui_pow_ui(n.get_mpz_t(), 7, 355);
        mpz_nextprime(n.get_mpz_t(), n.get_mpz_t());
        std::ofstream(work_ / "n") << n.get_str() << '\n';
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(folder_, fs::perms::owner_all, ignored);
        fs::remove_all(folder_, ignored);
        fs::remove_all(work_, ignored);
    }

    // Starts the prover on the prime; Finish waits for it.
    ProverRun Begin(const Start& start) {
        std::vector<std::string> argv{ZINTROVA_TEST_PROVER};
        argv.insert(argv.end(), start.arguments.begin(), start.arguments.end());
        std::vector<char*> pointers;
        for (std::string& argument : argv)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        const int in = ::open((work_ / "n").c_str(), O_RDONLY | O_CLOEXEC);
        const int out = start.output >= 0 ? start.output
                                          : ::open((work_ / "out").c_str(),
                                                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err =
            ::open((work_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ProverRun run;
        run.pid = ::fork();
        if (run.pid == 0) {
            // Only what may be called between a fork and an exec.
            ::dup2(in, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            const rlimit limit{start.fileSizeLimit, start.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, start.ignoreFileSizeSignal ? SIG_IGN : SIG_DFL);
            if (start.asNobody &&
                (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(126);
            ::execv(pointers[0], pointers.data());
            ::_exit(127);
        }
        ::close(in);
        if (start.output < 0)
            ::close(out);
        ::close(err);
        return run;
    }
    // A prover that never ends (one that waits to open a fifo for writing, say) is ended after
    // a generous while, and fails the test.
    ProverRun Finish(ProverRun run) {
        pid_t ended = 0;
        for (auto waited = 0ms; ended == 0 && waited < 120s; waited += 10ms) {
            ended = ::waitpid(run.pid, &run.status, WNOHANG);
            if (ended == 0)
                std::this_thread::sleep_for(10ms);
        }
        if (ended == 0) {
            ADD_FAILURE() << "the prover did not end";
            ::kill(run.pid, SIGKILL);
            ::waitpid(run.pid, &run.status, 0);
        }
        run.output = Read(work_ / "out");
        run.errors = Read(work_ / "err");
        return run;
    }
    ProverRun Prove(const Start& start) { return Finish(Begin(start)); }

    fs::path folder_; // where the certificates go, and nothing else
    fs::path work_;   // the prover's input and output
};

bool ExitedWith(int status, int code) {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// What lies at a path, without following a link: its type, and a link's target or a file's bytes.
std::string Shape(const fs::path& path) {
    struct stat found {};
    if (::lstat(path.c_str(), &found) != 0)
        return "nothing";
    if (S_ISLNK(found.st_mode))
        return "link to " + fs::read_symlink(path).string();
    if (S_ISREG(found.st_mode))
        return "file: " + Read(path);
    if (S_ISDIR(found.st_mode))
        return "folder";
    if (S_ISCHR(found.st_mode))
        return "character device " + std::to_string(major(found.st_rdev)) + "," +
               std::to_string(minor(found.st_rdev));
    if (S_ISFIFO(found.st_mode))
        return "fifo";
    return "other";
}

// Each case with each of the options.
template <typename Case, typename Option>
std::vector<std::pair<Case, Option>> Combinations(const std::vector<Case>& cases,
                                                  const std::vector<Option>& options) {
    std::vector<std::pair<Case, Option>> all;
    for (const Case& c : cases)
        for (const Option& option : options)
            all.emplace_back(c, option);
    return all;
}

TEST_F(CertificateFile, APlaceThatIsNoRegularFileIsRefusedBeforeTheProof) {
    const bool root = ::geteuid() == 0;
    // As root the device is one of the test's own, the same as /dev/null, so that a prover that
    // removed it would remove nothing of the system's.
    const fs::path device = root ? folder_ / "null" : fs::path("/dev/null");
    if (root) {
        ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
    fs::create_directory(folder_ / "folder");
    fs::create_symlink("missing", folder_ / "dangling");
    fs::create_symlink("folder", folder_ / "to-folder");
    fs::create_symlink("fifo", folder_ / "to-fifo");
    std::ofstream(folder_ / "read-only") << "an earlier certificate\n";
    fs::permissions(folder_ / "read-only", fs::perms::owner_read);
    struct Case {
        fs::path file;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {device, "something other than a file is in its place"},
        {folder_ / "fifo", "something other than a file is in its place"},
        {folder_ / "to-fifo", "something other than a file is in its place"},
        {folder_ / "folder", "a folder is in its place"},
        {folder_ / "folder/", "a folder is in its place"},
        {folder_ / "folder/..", "a folder is in its place"},
        {folder_ / "to-folder", "a folder is in its place"},
        {folder_ / "dangling", "the file is a symbolic link to a file that does not exist"},
        {folder_ / "read-only", "the file is read-only"},
        {folder_ / "no-folder" / "cert.gp", "No such file or directory"},
    };
    const std::set<std::string> before = Listing(folder_);
    // Alone, and as the Primo file beside a certificate that could be written: neither is.
    const std::vector<std::vector<std::string>> options = {
        {"--certificate"}, {"--certificate", (folder_ / "fine.gp").string(), "--primo"}};
    for (const auto& [c, given] : Combinations(cases, options)) {
        SCOPED_TRACE(c.file.string() + " after " + ::testing::PrintToString(given));
        const std::string shape = Shape(c.file);
        std::vector<std::string> arguments = given;
        arguments.push_back(c.file.string());
        const ProverRun run = Prove({arguments});
        EXPECT_TRUE(ExitedWith(run.status, 1)) << run.status;
        // Not a line: no answer, and no progress line, which the proof writes as it begins.
        EXPECT_EQ(run.output, "");
        // One line, which names the file and says why.
        const std::string said =
            "zintrova95-prover: cannot write the certificate to " + c.file.string() + ": ";
        EXPECT_TRUE(run.errors.starts_with(said + c.reason)) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_TRUE(run.errors.ends_with('\n')) << run.errors;
        EXPECT_EQ(Shape(c.file), shape);
        EXPECT_EQ(Listing(folder_), before);
    }
}

// Both forms named for one file, by the same name, another spelling of it or a hard link, would
// leave only one of them: refused before the proof, and the file as it was.
TEST_F(CertificateFile, BothFormsIntoOneFileAreRefusedBeforeTheProof) {
    std::ofstream(folder_ / "cert") << "an earlier certificate\n";
    fs::create_hard_link(folder_ / "cert", folder_ / "linked");
    const std::vector<std::pair<fs::path, fs::path>> cases = {
        {folder_ / "cert", folder_ / "cert"},
        {folder_ / "cert", folder_ / "." / "cert"},
        {folder_ / "cert", folder_ / "linked"},
        {folder_ / "new", folder_ / "new"},
    };
    const std::set<std::string> before = Listing(folder_);
    for (const auto& [certificate, primo] : cases) {
        SCOPED_TRACE(certificate.string() + " and " + primo.string());
        const std::string shape = Shape(certificate);
        const ProverRun run =
            Prove({{"--certificate", certificate.string(), "--primo", primo.string()}});
        EXPECT_TRUE(ExitedWith(run.status, 1)) << run.status;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, "zintrova95-prover: cannot write the certificate to " +
                                  primo.string() +
                                  ": --certificate and --primo name the same file\n");
        EXPECT_EQ(Shape(certificate), shape);
        EXPECT_EQ(Listing(folder_), before);
    }
}

// As the list: a folder its user may not write in is said so, before the proof.
TEST_F(CertificateFile, AFolderTheUserMayNotWriteInIsRefusedBeforeTheProof) {
    const bool root = ::geteuid() == 0;
    std::ofstream(folder_ / "cert.gp") << "an earlier certificate\n";
    Start start{{"--certificate", (folder_ / "cert.gp").string()}};
    // Root may write anywhere: the prover then runs as nobody, in root's folder.
    if (root) {
        start.asNobody = true;
        fs::permissions(work_, fs::perms::owner_all | fs::perms::others_all);
        fs::permissions(folder_,
                        fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(folder_ / "cert.gp", fs::perms::owner_all | fs::perms::others_all);
    } else {
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const ProverRun run = Prove(start);
    EXPECT_TRUE(ExitedWith(run.status, 1)) << run.status;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "zintrova95-prover: cannot write the certificate to " +
                              (folder_ / "cert.gp").string() +
                              ": you may not write in the folder " + folder_.string() + "\n");
    EXPECT_EQ(Read(folder_ / "cert.gp"), "an earlier certificate\n");
    EXPECT_EQ(Listing(folder_), std::set<std::string>{"cert.gp"});
}

// The limit of `prlimit --fsize=3000`, far below the certificate's size: the write fails after
// the proof, whether the limit's signal ends the process or is ignored, and the earlier files,
// of both forms, stay byte for byte, the answer "unknown" once that is so.
TEST_F(CertificateFile, AFileSizeLimitLeavesTheEarlierFileAsItWas) {
    const std::string earlier = "an earlier certificate, to be kept\n";
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGXFSZ ignored" : "SIGXFSZ as the system sets it");
        std::ofstream(folder_ / "cert.gp") << earlier;
        std::ofstream(folder_ / "cert.primo") << earlier;
        Start start{{"--certificate", (folder_ / "cert.gp").string(), "--primo",
                     (folder_ / "cert.primo").string()}};
        start.fileSizeLimit = 3000;
        start.ignoreFileSizeSignal = ignored;
        const ProverRun run = Prove(start);
        EXPECT_TRUE(ExitedWith(run.status, 1)) << run.status;
        EXPECT_TRUE(run.output.starts_with("ecpp ")) << run.output;
        EXPECT_TRUE(run.output.ends_with("\ncheck\nunknown\n")) << run.output;
        EXPECT_EQ(run.errors, "zintrova95-prover: cannot write the certificate to " +
                                  (folder_ / "cert.gp").string() + ": File too large\n");
        EXPECT_EQ(Read(folder_ / "cert.gp"), earlier);
        EXPECT_EQ(Read(folder_ / "cert.primo"), earlier);
        EXPECT_EQ(Listing(folder_), (std::set<std::string>{"cert.gp", "cert.primo"}));
    }
}

// The prover killed mid-proof: held at its first progress line by an output nobody reads, then
// killed as `kill -9` does.
TEST_F(CertificateFile, AProverKilledMidProofLeavesTheEarlierFileAndNothingBeside) {
    const std::string earlier = "an earlier certificate, to be kept\n";
    std::ofstream(folder_ / "cert.gp") << earlier;
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    // Filled to the brim, so that the prover's first write waits.
    ::fcntl(pipe[1], F_SETPIPE_SZ, 4096);
    ::fcntl(pipe[1], F_SETFL, O_NONBLOCK);
    while (::write(pipe[1], "x", 1) == 1) {
    }
    ::fcntl(pipe[1], F_SETFL, 0);
    Start start{{"--certificate", (folder_ / "cert.gp").string()}};
    start.output = pipe[1];
    ProverRun run = Begin(start);
    ::close(pipe[1]);
    std::string waiting;
    for (auto waited = 0ms; waiting.find("pipe_write") == std::string::npos && waited < 60s;
         waited += 10ms) {
        std::this_thread::sleep_for(10ms);
        waiting = Read("/proc/" + std::to_string(run.pid) + "/wchan");
    }
    EXPECT_NE(waiting.find("pipe_write"), std::string::npos)
        << "the prover never wrote its first progress line: " << waiting;
    ::kill(run.pid, SIGKILL);
    run = Finish(run);
    ::close(pipe[0]);
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL) << run.status;
    EXPECT_EQ(Read(folder_ / "cert.gp"), earlier);
    // Where the file system has nameless files the killed prover's had no name at all; where it
    // has none, its marked file is gone once the next run into that folder has looked.
    const int nameless = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (nameless >= 0) {
        ::close(nameless);
        EXPECT_EQ(Listing(folder_), std::set<std::string>{"cert.gp"});
    } else {
        EXPECT_TRUE(
            ExitedWith(Prove({{"--certificate", (folder_ / "cert.gp").string()}}).status, 0));
        EXPECT_EQ(Listing(folder_), std::set<std::string>{"cert.gp"});
    }
}

// A whole certificate takes the earlier one's place, with its rights; through a link of the
// user's own, at the link's end, the link staying as it was.
TEST_F(CertificateFile, ACertificateReplacesTheEarlierFileWhole) {
    fs::create_directory(folder_ / "real");
    std::ofstream(folder_ / "real" / "cert.gp") << "an earlier certificate\n";
    fs::permissions(folder_ / "real" / "cert.gp",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real/cert.gp", folder_ / "link.gp");
    struct Case {
        const char* what;
        fs::path given;
        fs::path written;
    } cases[] = {
        {"a new file", folder_ / "new.gp", folder_ / "new.gp"},
        {"an earlier file", folder_ / "real" / "cert.gp", folder_ / "real" / "cert.gp"},
        {"through a link", folder_ / "link.gp", folder_ / "real" / "cert.gp"},
    };
    std::string check;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProverRun run = Prove({{"--certificate", c.given.string()}});
        EXPECT_TRUE(ExitedWith(run.status, 0)) << run.status << run.errors;
        EXPECT_TRUE(run.output.ends_with("\ncheck\nprime\n")) << run.output;
        const std::string certificate = Read(c.written);
        EXPECT_TRUE(certificate.starts_with("[[")) << certificate.substr(0, 100);
        EXPECT_TRUE(certificate.ends_with("]]\n")) << certificate.substr(certificate.size() - 100);
        check += "print(primecertisvalid(read(\"" + c.written.string() + "\")));\n";
    }
    EXPECT_EQ(Shape(folder_ / "link.gp"), "link to real/cert.gp");
    EXPECT_EQ(fs::status(folder_ / "real" / "cert.gp").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Listing(folder_), (std::set<std::string>{"link.gp", "new.gp", "real"}));
    EXPECT_EQ(Listing(folder_ / "real"), std::set<std::string>{"cert.gp"});
    if (std::string(ZINTROVA_TEST_GP).empty())
        return;
    const std::vector<std::string> valid = AskGp(ZINTROVA_TEST_GP, check);
    EXPECT_EQ(valid, std::vector<std::string>(std::size(cases), "1"));
}

} // namespace
} // namespace zintrova::test
