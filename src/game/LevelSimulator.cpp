#include "game/LevelSimulator.h"

#include <cmath>

#include "fighters/Level.h"
#include "game/GameHost.h"
#include "game/PointerDriver.h"
#include "platform/App.h"
#include "platform/GameObject.h"
#include "platform/PlayerPrefs.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/input/EventSystem.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/sdk/IVibrationPlugin.h"
#include "platform/sdk/SdkRegistry.h"

const char* LevelSimulator::OutcomeName(Main::Outcome outcome) {
    switch (outcome) {
        case Main::Outcome::Win:
            return "win";
        case Main::Outcome::Loss:
            return "loss";
        case Main::Outcome::Draw:
            return "draw";
        case Main::Outcome::None:
            break;
    }
    return "none";
}

namespace {
// The game host with hooks before and after each fixed step.
class ObservedHost : public GameHost {
public:
    ObservedHost(const std::string& mainScene, const std::function<bool(const Main&)>& observer,
                 const std::function<void(const Main&)>& before)
        : GameHost(mainScene), observer_(observer), before_(before) {}
    void FixedUpdate(float dt) override {
        if (before_ && main())
            before_(*main());
        GameHost::FixedUpdate(dt);
        if (observer_ && main() && !observer_(*main()) && onStop)
            onStop();
        if (onVerdict && main() && main()->duelPhase() == Main::DuelPhase::Judged) {
            onVerdict(*main());
            onVerdict = nullptr;
        }
    }
    std::function<void()> onStop;
    // Called once, after the fixed step that judged the duel.
    std::function<void(Main&)> onVerdict;

private:
    const std::function<bool(const Main&)>& observer_;
    const std::function<void(const Main&)>& before_;
};
}  // namespace

void LevelSimulator::ResetEngine() {
    ResetEngine(true);
}

void LevelSimulator::ResetEngine(bool freshPhysicsWorld) {
    App::Routines().StopAll();
    SceneManager::Reset();
    EventSystem::Current().Reset();
    Input::Reset();
    if (freshPhysicsWorld)
        PhysicsWorld::ResetCurrent();
    Time::Reset();
    // Fresh SDK stand-ins too: an advertisement left on screen by the previous run would otherwise take
    // the next run's stroke. The vibration device is kept: it holds nothing of a run, only what it found
    // (and said once) about the machine's device, as in the game, where it lives as long as the process.
    std::unique_ptr<IVibrationPlugin> vibration = SdkRegistry::TakeVibration();
    SdkRegistry::Reset();
    if (vibration)
        SdkRegistry::SetVibration(std::move(vibration));
}

LevelSimulator::Result LevelSimulator::Play(int levelIndex, const std::vector<Vec2>& stroke) {
    // Loading the level gives it a physics world of its own (Main::LoadLevel), so the world is not renewed
    // here nor at the end.
    ResetEngine(false);
    Random::Seed(options_.seed);
    Application::SetPersistentDataPath(options_.dataDir);
    // Every run starts from empty preferences and nothing reads them back afterwards: they stay in memory,
    // so saving progress costs no disk writes.
    PlayerPrefs::OpenInMemory();
    PlayerPrefs::SetInt("levelIndex", levelIndex);

    ObservedHost host(options_.mainScene, options_.fixedStepObserver, options_.beforeFixedStep);
    host.skipRewardOffers = true;
    host.endStuckAds = true;
    host.stopOnLevelLoadFailure = true;
    PointerDriver driver(stroke, options_.strokeWait);
    AppOptions appOptions;
    appOptions.headless = true;
    appOptions.frames = static_cast<int>(std::ceil(options_.maxFrames * options_.frameRate / 60.0));
    appOptions.headlessFrameTime = static_cast<float>(1.0 / options_.frameRate);
    appOptions.width = options_.width;
    appOptions.height = options_.height;
    appOptions.frameTimeScript = options_.frameTime;
    appOptions.pointerScript = [&](int frame, bool& down, Vec2& pos) {
        if (!host.main())
            return;
        if (options_.pointer) {
            options_.pointer(frame, *host.main(), down, pos);
        } else {
            driver.Step(*host.main(), down, pos);
        }
    };
    App run(appOptions, std::make_unique<NullWindow>());
    host.onStop = [&run] { run.RequestQuit(); };
    Result result;
    auto takeVerdict = [&](Main& main) {
        const Main::Verdict& verdict = main.verdict();
        result.outcome = verdict.outcome;
        const Level* level = main.level();
        result.levelName = level ? level->gameObject()->name : "";
        result.playTime = verdict.playTime;
        result.heroHp = verdict.heroHp;
        result.enemyHp = verdict.enemyHp;
        result.frames = run.frame();
        run.RequestQuit();
    };
    host.onLevelFinished = [&](Main& main, bool) { takeVerdict(main); };
    if (options_.endAtVerdict)
        host.onVerdict = takeVerdict;
    run.Run(host);
    if (result.outcome == Main::Outcome::None)
        result.outcome = Main::Outcome::Draw;
    ResetEngine(false);
    return result;
}
