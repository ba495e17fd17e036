// strokeblade-soak: plays many levels of the real game headless in one process, with a mix of strokes, and
// checks that memory stays flat and that no level leaves scene objects, effects, physics, clips, channels or
// routines behind.
#include <unistd.h>

#include <chrono>
#include <limits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "SoakLedger.h"
#include "SoakProbe.h"
#include "StrokeMix.h"
#include "fighters/Level.h"
#include "game/EnvScene.h"
#include "game/GameHost.h"
#include "game/Main.h"
#include "platform/App.h"
#include "platform/ArgumentParser.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/render/RenderComponents.h"

namespace {

struct SoakOptions {
    int levels = 10000;
    int reportEvery = 100;
    SoakLedger::Options ledger;
    std::uint32_t seed = 1;
    std::string dataDir;  // a fresh folder of its own when empty, removed at the end
    std::string assetsDir;
    // Self-check: leave one object behind in the main scene after every level past the baseline, so a run
    // shows that the check catches it.
    bool leakOnPurpose = false;
};

constexpr const char* kUsage =
    "usage: strokeblade-soak [--levels N] [--baseline B] [--report-every K] [--rss-limit-kb KB]\n"
    "                        [--seed S] [--data-dir DIR] [--assets DIR] [--leak-on-purpose 1]\n"
    "Plays N levels headless in one process (default 10000) and fails when resident memory grows by KB\n"
    "(default 1024) or more after level B (default 100), or when any level leaves more objects behind than\n"
    "an earlier one with the same content.\n";

// None with an empty error for --help; none with the reason for a bad command line.
std::optional<SoakOptions> ParseArgs(int argc, char** argv, std::string& error) {
    SoakOptions o;
    bool help = false;
    ArgumentParser parser;
    // The lower bound of 1 on the report interval also keeps the modulo in the level callback from
    // dividing by zero, and the seed's upper bound is the largest value 32 bits hold.
    parser.Flag({"--help", "-h"}, help)
        .Integer({"--levels"}, 1, 100000000, o.levels)
        .Integer({"--baseline"}, 1, 100000000, o.ledger.baselineLevels)
        .Integer({"--report-every"}, 1, 100000000, o.reportEvery)
        .Integer({"--rss-limit-kb"}, 1, std::numeric_limits<long>::max(), o.ledger.rssLimitKb)
        .Integer({"--seed"}, 0, 0xffffffffLL, o.seed)
        .Integer({"--leak-on-purpose"}, 0, 1, o.leakOnPurpose)
        .Text({"--data-dir"}, "a folder", o.dataDir)
        .Text({"--assets"}, "a folder", o.assetsDir);
    error.clear();
    if (!parser.Parse(argc, argv)) {
        using Kind = ArgumentParser::Problem::Kind;
        const ArgumentParser::Problem& p = parser.problem();
        error = p.kind == Kind::UnknownOption  ? "unknown option: " + p.option
                : p.kind == Kind::MissingValue ? "missing value for " + p.option
                                               : "bad value for " + p.option + ": " + p.value;
        return std::nullopt;
    }
    // Looked at only after a successful parse, so a bad option next to --help is still reported as
    // an error.
    if (help)
        return std::nullopt;
    return o;
}

// What decides the content-bound counts of a level: the level, its environment (and whether it was just
// loaded, when the old one may still be unloading), both fighters' equipment.
std::string ContentSignature(const Main& main, bool envLoaded) {
    // Two levels are compared only when this text is identical, so anything that changes the
    // object counts for a good reason has to be in it. A missing level, environment or material
    // becomes empty text instead of stopping the run.
    const Level* level = main.level();
    const Main::EquipSet& enemy = main.enemyEquipSet();
    const EnvScene* env = main.envScene();
    const Scene* envScene = env ? env->gameObject()->scene() : nullptr;
    return fmt::format("{} env={}{} enemy={}/{}/{} hero={}/{}", level ? level->gameObject()->name : "",
                       envScene ? envScene->name() : "", envLoaded ? "(new)" : "", enemy.swordPrefab.name,
                       enemy.bladeMaterial ? enemy.bladeMaterial->name : "", enemy.helmetPrefab.name,
                       main.saveData().UsingSwordName(), main.saveData().UsingBladeMaterialName());
}

// Looks at the game at the start of the first frame of each level's drawing and playing phases (what the
// previous level destroyed has been freed by then) and when a level has finished.
class PhaseWatcher {
public:
    explicit PhaseWatcher(SoakLedger& ledger) : ledger_(ledger) {}

    // The level being played is the finished count plus one, so with none finished this is level
    // 1, which differs from the initial 0 in drawingSeen_. Remembering the last level seen gives
    // one look per phase, however many frames the phase lasts.
    void OnFrame(const Main& main) {
        int level = main.levelsFinished() + 1;
        if (main.state() == Main::State::Drawing && main.level() && level != drawingSeen_) {
            drawingSeen_ = level;
            signature_ = ContentSignature(main, envLoaded_);
            // The mark is used up by one drawing look. The playing and finished looks of that
            // level reuse signature_ and so still carry it, while the next level starts without
            // it.
            envLoaded_ = false;
            Take(main, level, SoakLedger::Phase::Drawing);
        }
        // Requiring a drawing look of the same level ensures that signature_ belongs to this level
        // and not to the one before.
        if (main.state() == Main::State::Playing && level == drawingSeen_ && level != playingSeen_) {
            playingSeen_ = level;
            Take(main, level, SoakLedger::Phase::Playing);
        }
    }
    // No plus one here: the finished count already stands for the level that has just ended, so it
    // matches the number OnFrame used.
    void OnLevelFinished(const Main& main) { Take(main, main.levelsFinished(), SoakLedger::Phase::Finished); }
    void OnEnvSceneLoad() { envLoaded_ = true; }
    const SoakCounts& last() const { return last_; }

private:
    void Take(const Main& main, int level, SoakLedger::Phase phase) {
        last_ = probe_.Take(main);
        ledger_.Record(level, phase, signature_, last_);
    }

    SoakLedger& ledger_;
    SoakProbe probe_;
    SoakCounts last_;
    std::string signature_;
    int drawingSeen_ = 0;
    int playingSeen_ = 0;
    bool envLoaded_ = false;
};

SoakLedger::Outcome ToOutcome(Main::Outcome o) {
    // Anything that is neither a win nor a loss is booked as a draw.
    return o == Main::Outcome::Win
               ? SoakLedger::Outcome::Win
               : (o == Main::Outcome::Loss ? SoakLedger::Outcome::Loss : SoakLedger::Outcome::Draw);
}

// The counts come from the snapshot passed in, while both memory figures are read afresh at the
// moment of printing.
void PrintProgress(const SoakLedger& ledger, const Main& main, const SoakCounts& c, double seconds) {
    std::string counts;
    for (int i = 0; i < SoakCounts::Count; ++i) {
        auto f = static_cast<SoakCounts::Field>(i);
        counts += fmt::format(" {} {}", SoakCounts::Name(f), c[f]);
    }
    fmt::print(
        "soak: level {} wins {} losses {} draws {} levelIndex {} rssKb {} heapKb {} orphanObjects {}{} "
        "seconds "
        "{:.1f}\n",
        ledger.levels(), ledger.wins(), ledger.losses(), ledger.draws(), main.levelIndex(),
        SoakProbe::ResidentKb(), SoakProbe::HeapInUseKb(), c.Orphans(), counts, seconds);
    // Without the flush, progress sent to a pipe or file would sit in the buffer for a long time.
    std::fflush(stdout);
}

std::string MakeDataDir() {
    // The process id keeps runs that are going at the same time in separate folders.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                fmt::format("strokeblade-soak-{}", static_cast<long>(getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Connects the parts and returns the exit code. During the run, control comes back through three
// callbacks: the log listener, the pointer script on each frame and onLevelFinished. They capture
// locals by reference, so ledger, mix, watcher and host must outlive app.Run.
int RunSoak(const SoakOptions& o) {
    if (!o.assetsDir.empty())
        Resources::SetRoot(o.assetsDir);
    Application::SetPersistentDataPath(o.dataDir);
    Log::SetLogFile(o.dataDir + "/strokeblade.log");
    Log::SetStderrLevel(LogLevel::Warning);
    PlayerPrefs::Open(o.dataDir);
    Random::Seed(o.seed);
    RegisterRenderComponents();

    SoakLedger ledger(o.ledger);
    AppOptions options;
    options.headless = true;
    StrokeMix mix(options.width, options.height, o.seed);
    PhaseWatcher watcher(ledger);
    int logErrors = 0;
    // Errors are only counted for the closing report and do not affect the verdict. Environment
    // loads are recognised by the start of their log message, so rewording that message would also
    // change the signatures.
    int listener = Log::AddListener([&](const std::string& message, const std::string&, LogLevel level) {
        if (level == LogLevel::Error || level == LogLevel::Exception)
            ++logErrors;
        if (message.rfind("LoadScene: ", 0) == 0)
            watcher.OnEnvSceneLoad();
    });

    GameHost host;
    host.skipRewardOffers = true;
    host.endStuckAds = true;
    host.stopOnLevelLoadFailure = true;
    options.pointerScript = [&](int, bool& down, Vec2& pos) {
        if (Main* main = host.main()) {
            // The look comes before the mix touches the pointer, so the counts describe the level
            // before this frame's stroke input.
            watcher.OnFrame(*main);
            mix.Step(*main, down, pos);
        }
    };
    App app(options, std::make_unique<NullWindow>());
    auto started = std::chrono::steady_clock::now();
    long heapAtBaselineKb = 0;
    long heapEndKb = 0;
    // Set once app and started exist, because the callback captures both.
    host.onLevelFinished = [&](Main& main, bool win) {
        int level = main.levelsFinished();
        // Resident and heap memory are read before the mix, the deliberate leak and the probe do
        // their work for this level.
        ledger.OnLevelFinished(level, ToOutcome(main.lastOutcome()), SoakProbe::ResidentKb());
        heapEndKb = SoakProbe::HeapInUseKb();
        // Taken at exactly one level. A run that ends sooner keeps 0 here, and the heap growth
        // printed at the end then equals the whole end figure.
        if (level == o.ledger.baselineLevels)
            heapAtBaselineKb = heapEndKb;
        mix.OnLevelFinished(win);
        // The object shows at the next drawing look, since finished looks do not compare scene
        // objects. With a baseline of 100, the first one is made after level 101 and noticed at
        // level 102.
        if (o.leakOnPurpose && level > o.ledger.baselineLevels && host.sceneRoot())
            GameObject::Create("SoakLeak", host.sceneRoot()->transform());
        // Comes before the progress report, which prints the snapshot this call takes.
        watcher.OnLevelFinished(main);
        if (level % o.reportEvery == 0)
            PrintProgress(ledger, main, watcher.last(),
                          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        if (level >= o.levels)
            app.RequestQuit();
    };
    int code = app.Run(host);
    // The listener refers to logErrors and watcher, so it has to go before they leave scope.
    Log::RemoveListener(listener);
    // Routines are stopped before the scenes are reset, so none is left running over objects that
    // have gone.
    App::Routines().StopAll();
    SceneManager::Reset();
    for (const std::string& line : ledger.VerdictLines())
        fmt::print("soak: {}\n", line);
    fmt::print("soak: heapKb at level {} {} end {} growth {}\n", o.ledger.baselineLevels, heapAtBaselineKb,
               heapEndKb, heapEndKb - heapAtBaselineKb);
    fmt::print("soak: log errors {}\n", logErrors);
    // An early stop fails the run even if memory stayed flat: 9999 of 10000 levels is a FAIL.
    bool complete = ledger.levels() >= o.levels;
    bool passed = code == 0 && complete && ledger.Passed();
    fmt::print("soak: {} ({} of {} levels)\n", passed ? "PASS" : "FAIL", ledger.levels(), o.levels);
    return passed ? 0 : 1;
}

}  // namespace

// Exits with 0 for a passed run or --help, 1 for a failed run and 2 for a bad command line.
int main(int argc, char** argv) {
    std::string error;
    std::optional<SoakOptions> options = ParseArgs(argc, argv, error);
    if (!options) {
        fmt::print(stderr, "{}{}", error.empty() ? "" : "strokeblade-soak: " + error + "\n", kUsage);
        return error.empty() ? 0 : 2;
    }
    // Remembered before the path is filled in, so that a folder named by the user is never deleted
    // below.
    bool ownDataDir = options->dataDir.empty();
    if (ownDataDir)
        options->dataDir = MakeDataDir();
    int code = RunSoak(*options);
    if (ownDataDir) {
        // With an error code remove_all reports a failed removal without throwing, so it cannot
        // replace the result of the run.
        std::error_code ec;
        std::filesystem::remove_all(options->dataDir, ec);
    }
    return code;
}
