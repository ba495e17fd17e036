/*
 * Plays numbered strokes against levels and adds the results up per level. Run either does the
 * whole share in its own process or forks workers, and RunShare picks the pairs of stroke and
 * level that belong to one worker. PlayForked then forks again for each pair, so with several jobs
 * a result crosses two pipes as JSON: from the playing process to its worker, then from the worker
 * to the parent. What a worker sends are deltas that the parent adds up, so each result must be
 * sent once only. Both kinds of pipe are read to their end before the child is waited for.
 */
#include "WildRun.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "platform/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Lives as long as one worker's share, and the forked runs of that share use it one after another.
// The path is built after the worker's fork, so getpid() already differs between workers.
class TempFolder {
public:
    explicit TempFolder(int worker) {
        path_ =
            std::filesystem::temp_directory_path() / fmt::format("strokeblade-wild-{}-{}", getpid(), worker);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the process.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Per level summaries of what one worker has played since it last reported.
using Pending = std::map<int, WildLevelSummary>;

std::string StrokeLine(int level, int stroke, const LevelSimulator::Result& run,
                       const WildWatch::StrokeResult& w) {
    std::string peaks;
    for (int g = 0; g < WildWatch::kGroupCount; ++g) {
        peaks += fmt::format(" {}={:.1f}", WildWatch::GroupName(static_cast<WildWatch::Group>(g)),
                             w.peaks[static_cast<size_t>(g)].speed);
    }
    return fmt::format("level {} stroke {} {} {}{} judged {:.2f}s (bound {:.2f}s){}{}", level, stroke,
                       WildStrokes::KindName(WildStrokes::KindOf(stroke)),
                       LevelSimulator::OutcomeName(run.outcome), peaks, w.judgeSeconds, w.judgeBound,
                       w.finished ? "" : " UNFINISHED", w.nonFinite ? " NONFINITE " + w.nonFiniteBody : "");
}

// A pipe may take only part of the text, so the loop goes on from what was accepted. If 4096 of
// 10000 bytes went out, the next call starts at offset 4096 and asks for 5904.
void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// Plays stroke `stroke` on level `level` in this process: a summary of that one run.
WildLevelSummary PlayHere(const WildRun::Options& o, const std::string& dataDir, int level, int stroke) {
    std::vector<Vec2> points = WildStrokes::Make(o.seed, stroke, o.width, o.height);
    WildWatch watch;
    LevelSimulator::Options sim;
    sim.dataDir = dataDir;
    sim.width = o.width;
    sim.height = o.height;
    // Drawing takes one frame per point after a short wait; then play, judging and the end-of-level waits.
    sim.maxFrames = static_cast<int>(points.size()) + 120 + static_cast<int>(o.maxPlaySeconds * 60.0f);
    // The observer holds a reference to watch, which therefore has to outlive the simulator. Begin
    // must come before Play because it resets the record that Observe fills, and End must come
    // after it.
    sim.fixedStepObserver = [&watch](const Main& main) { return watch.Observe(main); };
    // Ten frames of waiting, one frame per point, then a few seconds for a press that starts nothing.
    watch.Begin(stroke, static_cast<float>(points.size() + 10) / 60.0f + 3.0f);
    LevelSimulator simulator(sim);
    LevelSimulator::Result run = simulator.Play(level, points);
    WildWatch::StrokeResult watched = watch.End(run);
    WildLevelSummary s;
    s.levelIndex = level;
    s.Add(stroke, run, watched, o.bounds);
    if (o.verbose)
        fmt::print(stderr, "{}\n", StrokeLine(level, stroke, run, watched));
    return s;
}

// Every run gets a process of its own: the engine's globals cannot carry anything from one run to the next,
// and a crash is counted instead of ending the whole run.
WildLevelSummary PlayForked(const WildRun::Options& o, const std::string& dataDir, int level, int stroke) {
    // The fallback is filled in before anything can fail: one stroke, unfinished and listed as a
    // failure. A run that is lost to pipe, fork or a crash still counts in the level's totals.
    WildLevelSummary crashed;
    crashed.levelIndex = level;
    crashed.strokes = 1;
    crashed.kinds[static_cast<size_t>(WildStrokes::KindOf(stroke))] = 1;
    crashed.unfinished = 1;
    crashed.failures.push_back(stroke);
    int fds[2];
    if (pipe(fds) != 0)
        return crashed;
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return crashed;
    }
    if (pid == 0) {
        close(fds[0]);
        WriteAll(fds[1], PlayHere(o, dataDir, level, stroke).ToJson().dump());
        close(fds[1]);
        std::fflush(stderr);
        // _exit does not unwind the stack, so the child's copy of the worker's TempFolder is not
        // destroyed and the folder stays for the runs that follow.
        _exit(0);
    }
    // As long as the parent holds a write end of its own, read would never report the end of the
    // data.
    close(fds[1]);
    std::string text;
    char buf[8192];
    // The pipe is emptied before waitpid. In the other order, a child with more text than the pipe
    // can hold would block in write while the parent waits for it to exit.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::string error;
    std::optional<Json> j = ParseJson(text, error);
    WildLevelSummary s;
    // Exit code 0 is not enough, since the text may have been cut short; it must also parse into a
    // summary.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && j && WildLevelSummary::FromJson(*j, s))
        return s;
    Log::Errorf("strokeblade-wild: level {} stroke {} ended abnormally (status {})", level, stroke, status);
    return crashed;
}

// The first part for a level is copied in whole, which also sets its levelIndex; later parts are
// added to it.
void MergeInto(std::map<int, WildLevelSummary>& totals, const WildLevelSummary& part) {
    auto [it, fresh] = totals.try_emplace(part.levelIndex, part);
    if (!fresh)
        it->second.Merge(part);
}

// Pairs (stroke, level) in stroke-major order, so a time budget cuts every level about equally.
template <typename Emit>
void RunShare(const WildRun::Options& o, int worker, int jobs, Emit&& emit) {
    TempFolder data(worker);
    const Clock::time_point start = Clock::now();
    Clock::time_point lastEmit = start;
    Pending pending;
    // With onlyStroke 7 the range is 7 to 8, so just that stroke is played on each level;
    // o.strokes then has no effect.
    const int first = o.onlyStroke >= 0 ? o.onlyStroke : 0;
    const int end = o.onlyStroke >= 0 ? o.onlyStroke + 1 : o.strokes;
    const int levels = static_cast<int>(o.levels.size());
    long long pair = 0;
    for (int stroke = first; stroke < end; ++stroke) {
        for (int l = 0; l < levels; ++l, ++pair) {
            // The counter also advances for skipped pairs, so all workers number the pairs alike
            // without talking to each other. With 2 levels and 3 jobs, stroke 0 goes to workers 0
            // and 1, and stroke 1 to workers 2 and 0.
            if (pair % jobs != worker)
                continue;
            // The budget is checked only between runs, so a run already started is played out.
            // What is pending is sent before leaving, or its results would be lost.
            if (o.timeBudget > 0.0f && SecondsSince(start) > o.timeBudget) {
                emit(pending);
                return;
            }
            MergeInto(pending, PlayForked(o, data.str(), o.levels[static_cast<size_t>(l)], stroke));
            // Reports go out between runs, at least 20 seconds apart. Pending must be emptied
            // after each one because the receiver adds what it gets, and a second sending would
            // count the same runs twice.
            if (SecondsSince(lastEmit) > 20.0) {
                emit(pending);
                pending.clear();
                lastEmit = Clock::now();
            }
        }
    }
    emit(pending);
}

// An fd of -1 means the pipe has been closed. The buffer keeps the start of a line whose rest has
// not arrived yet.
struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::string buffer;
};

// Each line a worker writes is one level's summary delta.
void TakeLines(Worker& w, std::map<int, WildLevelSummary>& totals) {
    size_t nl;
    // A read can end in the middle of a line, so only text up to a newline is taken out. The
    // remainder waits in the buffer for the next read.
    while ((nl = w.buffer.find('\n')) != std::string::npos) {
        std::string line = w.buffer.substr(0, nl);
        w.buffer.erase(0, nl + 1);
        std::string error;
        std::optional<Json> j = ParseJson(line, error);
        WildLevelSummary part;
        if (j && WildLevelSummary::FromJson(*j, part))
            MergeInto(totals, part);
        else
            Log::Errorf("strokeblade-wild: unreadable worker line: {}", error);
    }
}

// On false, the workers started so far are still in the vector, and Run goes on to collect them.
bool StartWorkers(const WildRun::Options& o, std::vector<Worker>& workers) {
    std::fflush(stdout);
    std::fflush(stderr);
    for (int w = 0; w < o.jobs; ++w) {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid_t pid = fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            close(fds[0]);
            RunShare(o, w, o.jobs, [&](const Pending& pending) {
                std::string text;
                for (const auto& [level, s] : pending)
                    text += s.ToJson().dump() + "\n";
                WriteAll(fds[1], text);
            });
            close(fds[1]);
            std::fflush(stderr);
            // RunShare has returned by now, so its TempFolder is already removed and _exit skips
            // nothing that matters to it.
            _exit(0);
        }
        // Closed before the next fork, so later workers do not inherit this write end and the
        // parent sees the end of the data once this worker is gone.
        close(fds[1]);
        workers.push_back({pid, fds[0], {}});
    }
    return true;
}

int TotalStrokes(const std::map<int, WildLevelSummary>& totals) {
    int n = 0;
    for (const auto& [level, s] : totals)
        n += s.strokes;
    return n;
}

void CollectWorkers(std::vector<Worker>& workers, std::map<int, WildLevelSummary>& totals,
                    const std::function<void(const std::string&)>& progress) {
    const Clock::time_point start = Clock::now();
    size_t open = workers.size();
    std::vector<pollfd> fds;
    while (open > 0) {
        fds.clear();
        for (const Worker& w : workers) {
            // Workers that are done drop out of the poll set, which is rebuilt on each round.
            if (w.fd >= 0)
                fds.push_back({w.fd, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        int before = TotalStrokes(totals);
        for (const pollfd& p : fds) {
            // A hang-up also leads to a read: data may still be left in the pipe, and only a read
            // without data closes it.
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            for (Worker& w : workers) {
                if (w.fd != p.fd)
                    continue;
                char buf[8192];
                ssize_t n = read(w.fd, buf, sizeof buf);
                if (n > 0) {
                    w.buffer.append(buf, static_cast<size_t>(n));
                    TakeLines(w, totals);
                } else {
                    close(w.fd);
                    w.fd = -1;
                    --open;
                }
            }
        }
        int after = TotalStrokes(totals);
        // A read may bring just part of a line, so progress is reported only when the number of
        // merged runs has changed.
        if (after != before && progress)
            progress(fmt::format("{} level runs done after {:.0f} s", after, SecondsSince(start)));
    }
    // Reached when every pipe is closed. Lines merged earlier stay counted even if their worker
    // ended abnormally.
    for (Worker& w : workers) {
        int status = 0;
        waitpid(w.pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            Log::Errorf("strokeblade-wild: worker {} ended abnormally (status {})", w.pid, status);
    }
}

}  // namespace

WildLevelSummary::Bounds WildRun::DefaultBounds() {
    WildLevelSummary::Bounds b;
    // The physics world clamps every body to its speed limit, a last guard above every honest speed; a run
    // in which it acts fails by itself. A body faster than the limit escaped the clamp (0.1 % allows for
    // the rounding of a clamped speed). A held sword's tip adds the hand's spin (at most 100 rad/s) over
    // the reach of the blade (about 1.2 u).
    const float clamp = PhysicsWorld::Settings{}.maxLinearSpeed * 1.001f;
    b.speed[static_cast<size_t>(WildWatch::Group::FighterPart)] = clamp;
    // 100 rad/s over 1.2 u adds 120 u/s to the clamp.
    b.speed[static_cast<size_t>(WildWatch::Group::HeldSword)] = clamp + 100.0f * 1.2f;
    b.speed[static_cast<size_t>(WildWatch::Group::DroppedSword)] = clamp;
    b.speed[static_cast<size_t>(WildWatch::Group::CutLimb)] = clamp;
    b.speed[static_cast<size_t>(WildWatch::Group::Other)] = clamp;
    return b;
}

std::vector<WildLevelSummary> WildRun::Run(const Options& options,
                                           const std::function<void(const std::string&)>& progress) {
    Options o = options;
    // The worker number is found modulo the job count, so it must not be zero.
    o.jobs = std::max(1, o.jobs);
    std::map<int, WildLevelSummary> totals;
    // With one job no worker is forked and the deltas are merged directly, though each run still
    // gets its own process.
    if (o.jobs == 1) {
        RunShare(o, 0, 1, [&](const Pending& pending) {
            for (const auto& [level, s] : pending)
                MergeInto(totals, s);
            if (progress)
                progress(fmt::format("{} level runs done", TotalStrokes(totals)));
        });
    } else {
        std::vector<Worker> workers;
        if (!StartWorkers(o, workers))
            Log::Error("strokeblade-wild: could not start every worker");
        CollectWorkers(workers, totals, progress);
    }
    std::vector<WildLevelSummary> out;
    // A level without any finished run gets an empty summary, so the output has one entry per
    // requested level, in the requested order.
    for (int level : o.levels) {
        auto it = totals.find(level);
        if (it != totals.end()) {
            out.push_back(it->second);
        } else {
            WildLevelSummary empty;
            empty.levelIndex = level;
            out.push_back(empty);
        }
    }
    return out;
}
