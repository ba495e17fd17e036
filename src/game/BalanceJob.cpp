/*
 * Runs a child process and turns its standard output into win, loss and draw figures. Start spawns
 * the child with the write end of a pipe as its output; Poll drains the read end and, once the
 * child has ended, lets Finish parse the gathered text. The process id and read end are held only
 * while the state is Running. Poll and Stop both reset them to -1, so an ended child is not waited
 * for twice.
 */
#include "game/BalanceJob.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/Json.h"

extern char** environ;

namespace {

void CloseFd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

}  // namespace

BalanceJob::~BalanceJob() {
    Stop();
}

std::string BalanceJob::DefaultProgram() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "strokeblade-balance";
    return (self.parent_path() / "strokeblade-balance").string();
}

bool BalanceJob::Start(const std::string& program, const std::vector<std::string>& args) {
    Stop();
    output_.clear();
    error_.clear();
    figures_ = Figures{};
    int fds[2];
    // Both ends close in the child on exec; only the copy that dup2 puts on its standard output
    // stays open there.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::string("no pipe for the balancer: ") + std::strerror(errno);
        state_ = State::Failed;
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argvStrings;
    argvStrings.push_back(program);
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers reach into argvStrings, so it must be complete by now and outlive the spawn
    // call.
    for (std::string& s : argvStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent kept its own write end, the pipe could not report end of file.
    close(fds[1]);
    // posix_spawn returns the error number itself, so the message uses rc and not errno.
    if (rc != 0) {
        close(fds[0]);
        error_ = "cannot start " + program + ": " + std::strerror(rc);
        state_ = State::Failed;
        return false;
    }
    // Makes read return at once on an empty pipe, which ReadAvailable relies on to leave its loop.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    outFd_ = fds[0];
    state_ = State::Running;
    return true;
}

void BalanceJob::ReadAvailable() {
    char buf[4096];
    // Text past the size limit is still read and thrown away; left in the pipe, it could fill it
    // and block the child.
    for (;;) {
        ssize_t n = read(outFd_, buf, sizeof buf);
        if (n > 0) {
            // The balancer writes one short line per level; anything far beyond that is not its output.
            if (output_.size() < (1u << 20))
                output_.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}

BalanceJob::State BalanceJob::Poll() {
    if (state_ != State::Running)
        return state_;
    ReadAvailable();
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0)
        return state_;
    if (r < 0) {
        error_ = std::string("lost the balancer: ") + std::strerror(errno);
        state_ = State::Failed;
    } else {
        // The child may have written between the first read and its end, so the rest is collected
        // before parsing.
        ReadAvailable();
        Finish(status);
    }
    pid_ = -1;
    CloseFd(outFd_);
    return state_;
}

void BalanceJob::Finish(int status) {
    // The figures decide, not the exit code: a child that printed a valid line and exited with 3
    // still counts as Done.
    if (ParseFigures(output_, figures_)) {
        state_ = State::Done;
        return;
    }
    error_ = WIFEXITED(status)
                 ? "the balancer gave no figures (exit code " + std::to_string(WEXITSTATUS(status)) + ")"
                 : std::string("the balancer was stopped by a signal");
    state_ = State::Failed;
}

void BalanceJob::Stop() {
    // The guard matters: kill with -1 would signal every process it may reach. The wait below
    // blocks until the child has ended.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
    CloseFd(outFd_);
    if (state_ == State::Running)
        state_ = State::Idle;
}

bool BalanceJob::ParseFigures(const std::string& output, Figures& out) {
    std::istringstream lines(output);
    std::string line;
    bool found = false;
    // Lines that are not JSON objects or lack an integer count are skipped. With several valid
    // lines the last one wins.
    while (std::getline(lines, line)) {
        std::string error;
        std::optional<Json> j = ParseJson(line, error);
        if (!j || !j->is_object())
            continue;
        const Json& o = *j;
        auto isInt = [&](const char* key) { return o.contains(key) && o[key].is_number_integer(); };
        if (!isInt("index") || !isInt("win") || !isInt("loss") || !isInt("draw"))
            continue;
        out.index = o["index"].get<int>();
        auto name = o.find("name");
        out.name = name != o.end() && name->is_string() ? name->get<std::string>() : "";
        out.wins = o["win"].get<int>();
        out.losses = o["loss"].get<int>();
        out.draws = o["draw"].get<int>();
        auto nothing = o.find("nothingWins");
        out.nothingWins = nothing != o.end() && nothing->is_boolean() && nothing->get<bool>();
        found = true;
    }
    return found;
}
