#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The balancer on one level, run as a child process (the simulator resets the engine's global state, so it
// cannot share the editor's process): strokeblade-balance --level INDEX --assets DIR --table NAME. The child
// is started without a shell, its arguments passed as they are; the editor polls it once per frame and reads
// its JSON line when it ends.
class BalanceJob {
public:
    enum class State { Idle, Running, Done, Failed };
    struct Figures {
        int index = 0;
        std::string name;
        int wins = 0;
        int losses = 0;
        int draws = 0;
        bool nothingWins = false;
    };

    BalanceJob() = default;
    BalanceJob(const BalanceJob&) = delete;
    BalanceJob& operator=(const BalanceJob&) = delete;
    // A job still running is stopped.
    ~BalanceJob();

    // Starts program with args (argv[1..]); a job still running is stopped first. False (state Failed, error
    // set) when the child cannot be started.
    bool Start(const std::string& program, const std::vector<std::string>& args);
    // Reads what the child wrote and notices its end; call once per frame. Never blocks.
    State Poll();
    // Stops a running child and waits for it.
    void Stop();

    State state() const { return state_; }
    const Figures& figures() const { return figures_; }
    const std::string& error() const { return error_; }

    // The balancer's JSON line ({"index":..,"name":..,"win":..,"loss":..,"draw":..,"nothingWins":..}); false
    // when the text holds no such line.
    static bool ParseFigures(const std::string& output, Figures& out);
    // strokeblade-balance next to the running program.
    static std::string DefaultProgram();

private:
    void ReadAvailable();
    void Finish(int status);

    State state_ = State::Idle;
    pid_t pid_ = -1;
    int outFd_ = -1;
    std::string output_;
    Figures figures_;
    std::string error_;
};
