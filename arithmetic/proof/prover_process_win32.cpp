#include "arithmetic/proof/prover_process.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace zintrova {

namespace {

// A few progress lines come in each wait; this is for a prover that writes on and on.
constexpr std::size_t kMostReadWhileRunning = 64 * 1024;

} // namespace

struct ProverProcess::Handle {
    HANDLE job = nullptr;
    HANDLE process = nullptr;
    HANDLE output = nullptr; // the read end of the prover's standard output
    bool ended = false;

    // Takes what the pipe holds now, never waiting for more: once the prover has ended, that is
    // all it wrote. Reading while it runs keeps a talkative prover from waiting on a full pipe;
    // while it runs, at most `most` bytes are taken, so that one that writes without end
    // cannot keep this from the stop.
    void Read(ProverOutput& into, std::size_t most) {
        char buffer[4096];
        for (std::size_t taken = 0; taken < most && !into.broken();) {
            DWORD ready = 0;
            if (!::PeekNamedPipe(output, nullptr, 0, nullptr, &ready, nullptr) || ready == 0)
                return;
            DWORD got = 0;
            if (!::ReadFile(output, buffer, std::min<DWORD>(ready, sizeof buffer), &got, nullptr) ||
                got == 0)
                return;
            into.Add({buffer, got});
            taken += got;
        }
    }

    ~Handle() {
        for (HANDLE h : {output, process, job})
            if (h != nullptr)
                ::CloseHandle(h);
    }
};

namespace {

struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ~Pipe() {
        for (HANDLE h : {read, write})
            if (h != nullptr)
                ::CloseHandle(h);
    }
};

// Both ends start inheritable and the program's own end is then made private; the prover is
// given its ends by name (a handle list), so that another process started meanwhile by another
// thread cannot hold a copy of them and keep the pipe from ending.
bool MakePipe(Pipe& pipe, DWORD size, bool program_reads) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!::CreatePipe(&pipe.read, &pipe.write, &inherit, size))
        return false;
    return ::SetHandleInformation(program_reads ? pipe.read : pipe.write, HANDLE_FLAG_INHERIT, 0);
}

// Every prover runs in a job that ends it when the job's last handle closes: when this object
// goes, and when the program itself ends, even by TerminateProcess.
HANDLE MakeJob() {
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits)) {
        ::CloseHandle(job);
        return nullptr;
    }
    return job;
}

// One argument as the C runtime's parsing of a command line takes it back: in quotes where it
// holds a space, a tab or a quote, with each quote, and the backslashes before a quote or the
// closing one, escaped.
std::wstring Quoted(const std::string& argument) {
    const std::wstring wide =
        std::filesystem::path(std::u8string(argument.begin(), argument.end())).wstring();
    if (!wide.empty() && wide.find_first_of(L" \t\"") == std::wstring::npos)
        return wide;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : wide) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(2 * backslashes, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
           HANDLE input, HANDLE output, HANDLE job, HANDLE& process) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size))
        return false;
    HANDLE inherited[] = {input, output};
    bool started = false;
    if (::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                    sizeof inherited, nullptr, nullptr)) {
        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = input;
        startup.StartupInfo.hStdOutput = output;
        startup.StartupInfo.hStdError = output;
        startup.lpAttributeList = attributes;
        // Quoted, as a folder's name may hold spaces; a Windows path cannot hold a quote.
        std::wstring command = L"\"" + program.wstring() + L"\"";
        for (const std::string& argument : arguments)
            command += L" " + Quoted(argument);
        PROCESS_INFORMATION info{};
        // Suspended until it is in the job, so that none of its life is spent outside it.
        if (::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                             CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT,
                             nullptr, nullptr, &startup.StartupInfo, &info)) {
            if (::AssignProcessToJobObject(job, info.hProcess) &&
                ::ResumeThread(info.hThread) != static_cast<DWORD>(-1)) {
                process = info.hProcess;
                started = true;
            } else {
                ::TerminateProcess(info.hProcess, 1);
                ::WaitForSingleObject(info.hProcess, INFINITE);
                ::CloseHandle(info.hProcess);
            }
            ::CloseHandle(info.hThread);
        }
    }
    ::DeleteProcThreadAttributeList(attributes);
    return started;
}

} // namespace

ProverProcess::ProverProcess(const std::filesystem::path& program, std::string_view question,
                             ProverOptions options)
    : handle_(std::make_unique<Handle>()) {
    // The job, not a process id, ties the prover to the program here.
    options.parent.clear();
    const std::string line = QuestionLine(question);
    Pipe input;
    Pipe output;
    // The input pipe holds the whole question, so that writing it never waits on the prover.
    if (!MakePipe(input, static_cast<DWORD>(line.size()), false) || !MakePipe(output, 0, true))
        return;
    handle_->job = MakeJob();
    if (handle_->job == nullptr || !Start(program, ProverArguments(options), input.read,
                                          output.write, handle_->job, handle_->process))
        return;
    // The prover's ends are closed here, so that the pipes end with the prover.
    ::CloseHandle(std::exchange(input.read, nullptr));
    ::CloseHandle(std::exchange(output.write, nullptr));
    handle_->output = std::exchange(output.read, nullptr);
    // A prover that has already ended is seen by Wait.
    DWORD written = 0;
    (void)::WriteFile(input.write, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

ProverProcess::~ProverProcess() {
    if (handle_->process != nullptr && !handle_->ended) {
        ::TerminateJobObject(handle_->job, 1);
        ::WaitForSingleObject(handle_->process, INFINITE);
    }
}

std::int64_t ProverProcess::id() const {
    return handle_->process != nullptr ? ::GetProcessId(handle_->process) : 0;
}

ProverProcess::State ProverProcess::Wait(std::chrono::milliseconds timeout) {
    if (handle_->process == nullptr)
        return State::Failed;
    if (!handle_->ended) {
        handle_->Read(output_, kMostReadWhileRunning);
        if (output_.broken())
            return State::Failed;
        const DWORD waited = ::WaitForSingleObject(
            handle_->process, static_cast<DWORD>(std::max<std::int64_t>(timeout.count(), 0)));
        if (waited == WAIT_TIMEOUT)
            return State::Running;
        if (waited != WAIT_OBJECT_0)
            return State::Failed;
        handle_->ended = true;
        // What is left is at most a pipe's buffer: nothing writes to it any more.
        handle_->Read(output_, SIZE_MAX);
        output_.End();
    }
    DWORD code = 1;
    if (!::GetExitCodeProcess(handle_->process, &code) || code != 0 || output_.broken())
        return State::Failed;
    answer_ = output_.answer();
    return State::Answered;
}

} // namespace zintrova
