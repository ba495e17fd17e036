#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fighters/Level.h"
#include "game/CommandLine.h"
#include "game/DuelCode.h"
#include "game/GameHost.h"
#include "game/LevelEditor.h"
#include "game/LevelSimulator.h"
#include "game/Main.h"
#include "game/PointerDriver.h"
#include "game/Replay.h"
#include "game/StrokeScript.h"
#include "platform/App.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Sharing.h"
#include "platform/Time.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/SdlGlWindow.h"

namespace {

// One JSON line per finished level, for scripts and tests.
void PrintLevelLine(const Main& main) {
    const Level* level = main.level();
    std::string name = level ? level->gameObject()->name : "";
    const Main::Verdict& verdict = main.verdict();
    const char* outcome = LevelSimulator::OutcomeName(verdict.outcome);
    std::string escaped;
    for (char ch : name) {
        if (ch == '"' || ch == '\\')
            escaped += '\\';
        escaped += ch;
    }
    fmt::print(
        "{{\"index\":{},\"name\":\"{}\",\"outcome\":\"{}\",\"playTime\":{:.3f},\"heroHp\":{:.2f},\"enemyHp\":"
        "{:.2f}}}\n",
        main.loadedLevelIndex(), escaped, outcome, verdict.playTime, verdict.heroHp, verdict.enemyHp);
    std::fflush(stdout);
}

// One JSON line with the CPU time of the rendered frames (update and draw submission, without the swap; the
// swap's own CPU time beside it) and the draw calls, GL state changes and triangles per frame.
// Only the frames from index first on count (--stats-from).
void PrintFrameStats(IWindow& window, int first) {
    const auto* gl = dynamic_cast<const SdlGlWindow*>(&window);
    const FrameStats s = gl ? gl->frameStats().From(static_cast<size_t>(std::max(first, 0))) : FrameStats(0);
    if (s.count() == 0) {
        fmt::print("{{\"frameStats\":null}}\n");
        return;
    }
    fmt::print(
        "{{\"frameStats\":{{\"frames\":{},\"medianCpuMs\":{:.3f},\"p90CpuMs\":{:.3f},"
        "\"updateMedianCpuMs\":{:.3f},\"renderMedianCpuMs\":{:.3f},\"swapMedianCpuMs\":{:.3f},"
        "\"drawCallsMedian\":{:.0f},\"stateChangesMedian\":{:.0f},\"trianglesMedian\":{:.0f}}}}}\n",
        s.count(), s.MedianMs(), s.PercentileMs(0.9), s.UpdateMedianMs(), s.RenderMedianMs(), s.SwapMedianMs(),
        s.DrawCallsMedian(), s.StateChangesMedian(), s.TrianglesMedian());
    std::fflush(stdout);
}

// A built-in shape by name, or a stroke file; none (with the reason on stderr) when neither.
std::optional<std::vector<Vec2>> LoadStroke(const std::string& source, int width, int height) {
    if (std::optional<std::vector<Vec2>> shape = StrokeScript::BuiltIn(source, width, height))
        return shape;
    std::string error;
    std::optional<std::vector<Vec2>> points = StrokeScript::LoadFile(source, error);
    if (!points)
        fmt::print(stderr, "strokeblade: --stroke {}: {}\n", source, error);
    return points;
}

// A played-back duel keeps the window size it was recorded at: the stroke's pixels mean the same there.
std::unique_ptr<IWindow> MakeWindow(const CommandLine& cmd, bool fixedSize = false) {
    if (cmd.headless)
        return std::make_unique<NullWindow>();
    SdlGlWindow::Options windowOptions;
    windowOptions.offscreenWhenNoDisplay = !cmd.screenshotPath.empty();
    windowOptions.resizable = !fixedSize;
    return std::make_unique<SdlGlWindow>(windowOptions);
}

// A replay plays in a folder of its own under the system's temporary folder, so the player's saved progress
// is never touched. None, with error set, when that folder cannot be made.
std::optional<std::string> MakeReplayDataDir(std::string& error) {
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) {
        error = "no temporary folder to play it in (TMPDIR: " + ec.message() + ")";
        return std::nullopt;
    }
    const std::filesystem::path dir = temp / fmt::format("strokeblade-replay-{}", static_cast<long>(getpid()));
    std::filesystem::create_directories(dir, ec);
    if (ec || ::access(dir.c_str(), W_OK) != 0) {
        error = "cannot make a folder to play it in under " + temp.string() + " (" +
                (ec ? ec.message() : std::string(std::strerror(errno))) + ")";
        return std::nullopt;
    }
    return dir.string();
}

// The replay to play: from --replay (a file that cannot be read ends the run) or --duel (a code that cannot
// be read is reported to the player, and the game starts as usual). False when the run should end with 2.
bool LoadReplay(const CommandLine& cmd, std::optional<Replay>& replay) {
    std::string error;
    if (!cmd.replayPath.empty()) {
        replay = Replay::LoadFile(cmd.replayPath, error);
        if (!replay) {
            fmt::print(stderr, "strokeblade: --replay {}\n", error);
            return false;
        }
    } else if (!cmd.duelCode.empty()) {
        replay = DuelCode::Decode(cmd.duelCode, error);
        if (!replay) {
            Log::Error("Shared duel: " + error);
            Sharing::Notice("This duel link cannot be played (" + error + "). Here is the game instead.");
        }
    }
    return true;
}

// The option a replay came from, for its messages.
std::string ReplaySource(const CommandLine& cmd) {
    return cmd.replayPath.empty() ? std::string("--duel") : "--replay " + cmd.replayPath;
}

// Prints the shared duel code of a replay file (--duel-code).
int PrintDuelCode(const std::string& path) {
    std::string error;
    std::optional<Replay> replay = Replay::LoadFile(path, error);
    if (!replay) {
        fmt::print(stderr, "strokeblade: --duel-code {}\n", error);
        return 2;
    }
    fmt::print("{}\n", DuelCode::Encode(*replay));
    return 0;
}

// Everything a run's loop uses. It lives on the heap, not on main's stack: where the platform drives the loop
// itself, App::Run does not return and main's frame is unwound while the loop goes on.
struct Session {
    std::optional<ReplayPlayer> replay;
    std::string replayDataDir;
    GameHost host;
    std::unique_ptr<PointerDriver> driver;
    std::unique_ptr<ReplayRecorder> recorder;
    std::unique_ptr<App> app;
    int levelsLeft = -1;

    int Run(CommandLine& cmd);
    void OnLevelFinished(Main& main);
};

void Session::OnLevelFinished(Main& main) {
    PrintLevelLine(main);
    if (recorder) {
        recorder->OnLevelFinished(main);
        if (Sharing::CanShareDuels() && recorder->hasLast())
            Sharing::OfferDuel(DuelCode::Encode(recorder->last()));
    }
    if (replay && replay->replay().outcome != LevelSimulator::OutcomeName(main.lastOutcome())) {
        Log::Warning("Replay: the recorded outcome was " + replay->replay().outcome);
    }
    if (levelsLeft > 0 && --levelsLeft == 0)
        app->RequestQuit();
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    std::optional<CommandLine> cmd =
        CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!cmd) {
        fmt::print(stderr, "strokeblade: {}\n{}", error, CommandLine::Usage());
        return 2;
    }
    if (cmd->help) {
        fmt::print("{}", CommandLine::Usage());
        return 0;
    }
    if (!cmd->duelCodeOf.empty())
        return PrintDuelCode(cmd->duelCodeOf);
    auto* session = new Session;
    const int code = session->Run(*cmd);
    delete session;
    return code;
}

int Session::Run(CommandLine& cmd) {
    std::optional<Replay> loaded;
    if (!LoadReplay(cmd, loaded))
        return 2;
    if (loaded) {
        // The recorded pointer lies in the recorded window's pixels, so the replay plays in that window.
        if (cmd.windowGiven && (cmd.width != loaded->width || cmd.height != loaded->height)) {
            fmt::print(stderr, "strokeblade: {}: plays in its recorded {}x{} window; --window {}x{} is not used\n",
                       ReplaySource(cmd), loaded->width, loaded->height, cmd.width, cmd.height);
        }
        cmd.width = loaded->width;
        cmd.height = loaded->height;
        cmd.seed = loaded->seed;
        cmd.seedGiven = true;
        cmd.levels = 1;
        std::string error;
        std::optional<std::string> dir = MakeReplayDataDir(error);
        if (!dir) {
            fmt::print(stderr, "strokeblade: {}: {}\n", ReplaySource(cmd), error);
            return 2;
        }
        replayDataDir = *dir;
        cmd.dataDir = replayDataDir;
        replay.emplace(std::move(*loaded));
        if (cmd.frameRate > 0.0)
            replay->SetFrameRate(cmd.frameRate);
    }
    if (!cmd.assetsDir.empty())
        Resources::SetRoot(cmd.assetsDir);
    if (!cmd.editLevel.empty() || !cmd.newLevel.empty())
        return LevelEditor::RunFromCommandLine(cmd, [&] { return MakeWindow(cmd); });
    if (!cmd.dataDir.empty())
        Application::SetPersistentDataPath(cmd.dataDir);
    Log::SetLogFile(Application::persistentDataPath() + "/strokeblade.log");
    PlayerPrefs::Open(Application::persistentDataPath());
    if (replay)
        replay->PrepareStore();
    // Every install draws its own A/B groups and sounds; --seed (tests, headless runs) repeats a run exactly.
    if (!cmd.seedGiven) {
        cmd.seed = Random::EntropySeed();
        Log::Infof("Random numbers seeded from the system's entropy with {} (--seed {} repeats this run)", cmd.seed,
                   cmd.seed);
    }
    Random::Seed(cmd.seed);
    RegisterRenderComponents();

    AppOptions options = cmd.ToAppOptions();
    // Nobody answers a reward offer in a headless run, and a played-back duel holds no answers: both pass
    // offers by as declined and end a stuck advertisement themselves.
    host.skipRewardOffers = cmd.headless || replay.has_value();
    host.endStuckAds = cmd.headless || replay.has_value();
    host.stopOnLevelLoadFailure = cmd.headless;
    if (!cmd.stroke.empty() && !replay) {
        std::optional<std::vector<Vec2>> stroke = LoadStroke(cmd.stroke, cmd.width, cmd.height);
        if (!stroke)
            return 2;
        driver = std::make_unique<PointerDriver>(std::move(*stroke));
        options.pointerScript = [this](int, bool& down, Vec2& pos) {
            if (host.main())
                driver->Step(*host.main(), down, pos);
        };
    }
    if (replay) {
        // The recorded level starts where it started when recorded: its first frame, its fixed-step clock.
        options.pointerScript = [this](int frame, bool& down, Vec2& pos) {
            if (replay->Begin(host.main(), frame))
                app->SetAccumulator(replay->replay().accumulator);
            replay->Pointer(frame, down, pos);
        };
        options.frameTimeScript = [this](int frame) { return replay->FrameTime(frame); };
    }
    // Levels are recorded into --record's folder, or kept in memory to be shared where that is offered.
    const bool shareDuels = Sharing::CanShareDuels() && !replay;
    if (!cmd.recordDir.empty() || shareDuels) {
        recorder = std::make_unique<ReplayRecorder>(cmd.recordDir, cmd.seed, cmd.width, cmd.height);
        options.frameObserver = [this](int, float dt, bool down, Vec2 pos) {
            if (host.main() && app)
                recorder->OnFrame(*host.main(), app->accumulator(), dt, down, pos);
        };
    }
    app = std::make_unique<App>(options, MakeWindow(cmd, replay.has_value()));
    levelsLeft = cmd.levels;
    host.onLevelFinished = [this](Main& main, bool) { OnLevelFinished(main); };
    int code = app->Run(host);
    if (cmd.stats)
        PrintFrameStats(app->window(), cmd.statsFrom);
    // Scenes go before the process's static objects, which their components may still call.
    App::Routines().StopAll();
    SceneManager::Reset();
    if (!replayDataDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(replayDataDir, ec);
    }
    return code;
}
