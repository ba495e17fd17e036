#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fighters/Level.h"
#include "game/CommandLine.h"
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

// One JSON line with the CPU time of the rendered frames (update and draw submission, without the swap) and
// the draw calls, GL state changes and triangles per frame.
void PrintFrameStats(IWindow& window) {
    const auto* gl = dynamic_cast<const SdlGlWindow*>(&window);
    if (!gl || gl->frameStats().count() == 0) {
        fmt::print("{{\"frameStats\":null}}\n");
        return;
    }
    const FrameStats& s = gl->frameStats();
    fmt::print(
        "{{\"frameStats\":{{\"frames\":{},\"medianCpuMs\":{:.3f},\"p90CpuMs\":{:.3f},"
        "\"updateMedianCpuMs\":{:.3f},\"renderMedianCpuMs\":{:.3f},\"drawCallsMedian\":{:.0f},"
        "\"stateChangesMedian\":{:.0f},\"trianglesMedian\":{:.0f}}}}}\n",
        s.count(), s.MedianMs(), s.PercentileMs(0.9), s.UpdateMedianMs(), s.RenderMedianMs(),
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

std::unique_ptr<IWindow> MakeWindow(const CommandLine& cmd) {
    if (cmd.headless)
        return std::make_unique<NullWindow>();
    SdlGlWindow::Options windowOptions;
    windowOptions.offscreenWhenNoDisplay = !cmd.screenshotPath.empty();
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
    std::optional<ReplayPlayer> replay;
    std::string replayDataDir;
    if (!cmd->replayPath.empty()) {
        std::optional<Replay> r = Replay::LoadFile(cmd->replayPath, error);
        if (!r) {
            fmt::print(stderr, "strokeblade: --replay {}\n", error);
            return 2;
        }
        cmd->width = r->width;
        cmd->height = r->height;
        cmd->seed = r->seed;
        cmd->seedGiven = true;
        cmd->levels = 1;
        std::optional<std::string> dir = MakeReplayDataDir(error);
        if (!dir) {
            fmt::print(stderr, "strokeblade: --replay {}: {}\n", cmd->replayPath, error);
            return 2;
        }
        replayDataDir = *dir;
        cmd->dataDir = replayDataDir;
        replay.emplace(std::move(*r));
        if (cmd->frameRate > 0.0)
            replay->SetFrameRate(cmd->frameRate);
    }
    if (!cmd->assetsDir.empty())
        Resources::SetRoot(cmd->assetsDir);
    if (!cmd->editLevel.empty() || !cmd->newLevel.empty())
        return LevelEditor::RunFromCommandLine(*cmd, [&] { return MakeWindow(*cmd); });
    if (!cmd->dataDir.empty())
        Application::SetPersistentDataPath(cmd->dataDir);
    Log::SetLogFile(Application::persistentDataPath() + "/strokeblade.log");
    PlayerPrefs::Open(Application::persistentDataPath());
    if (replay)
        replay->PrepareStore();
    // Every install draws its own A/B groups and sounds; --seed (tests, headless runs) repeats a run exactly.
    if (!cmd->seedGiven) {
        cmd->seed = Random::EntropySeed();
        Log::Infof("Random numbers seeded from the system's entropy with {} (--seed {} repeats this run)", cmd->seed,
                   cmd->seed);
    }
    Random::Seed(cmd->seed);
    RegisterRenderComponents();

    AppOptions options;
    options.headless = cmd->headless;
    options.frames = cmd->frames;
    options.width = cmd->width;
    options.height = cmd->height;
    options.screenshotPath = cmd->screenshotPath;
    if (cmd->frameRate > 0.0)
        options.headlessFrameTime = static_cast<float>(1.0 / cmd->frameRate);
    GameHost host;
    host.skipRewardOffers = cmd->headless;
    host.endStuckAds = cmd->headless;
    host.stopOnLevelLoadFailure = cmd->headless;
    std::unique_ptr<PointerDriver> driver;
    if (!cmd->stroke.empty() && !replay) {
        std::optional<std::vector<Vec2>> stroke = LoadStroke(cmd->stroke, cmd->width, cmd->height);
        if (!stroke)
            return 2;
        driver = std::make_unique<PointerDriver>(std::move(*stroke));
        options.pointerScript = [&](int, bool& down, Vec2& pos) {
            if (host.main())
                driver->Step(*host.main(), down, pos);
        };
    }
    if (replay) {
        options.pointerScript = [&](int frame, bool& down, Vec2& pos) { replay->Pointer(frame, down, pos); };
        options.frameTimeScript = [&](int frame) { return replay->FrameTime(frame); };
    }
    std::unique_ptr<ReplayRecorder> recorder;
    App* appPtr = nullptr;
    if (!cmd->recordDir.empty()) {
        recorder = std::make_unique<ReplayRecorder>(cmd->recordDir, cmd->seed, cmd->width, cmd->height);
        options.frameObserver = [&](int, float dt, bool down, Vec2 pos) {
            if (host.main() && appPtr)
                recorder->OnFrame(*host.main(), appPtr->accumulator(), dt, down, pos);
        };
    }
    App app(options, MakeWindow(*cmd));
    appPtr = &app;
    if (replay)
        app.SetAccumulator(replay->replay().accumulator);
    int levelsLeft = cmd->levels;
    host.onLevelFinished = [&](Main& main, bool) {
        PrintLevelLine(main);
        if (recorder)
            recorder->OnLevelFinished(main);
        if (replay && replay->replay().outcome != LevelSimulator::OutcomeName(main.lastOutcome())) {
            Log::Warning("Replay: the recorded outcome was " + replay->replay().outcome);
        }
        if (levelsLeft > 0 && --levelsLeft == 0)
            app.RequestQuit();
    };
    int code = app.Run(host);
    if (cmd->stats)
        PrintFrameStats(app.window());
    // Scenes go before the process's static objects, which their components may still call.
    App::Routines().StopAll();
    SceneManager::Reset();
    if (!replayDataDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(replayDataDir, ec);
    }
    return code;
}
