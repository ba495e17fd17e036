#pragma once

#include <functional>
#include <string>

#include "platform/App.h"
#include "platform/Object.h"

class Main;
class GameObject;
class LocalAdScreen;
namespace Oxnar {
class SoundManager;
class ScalabilityAdWrapper;
}  // namespace Oxnar
namespace Oxnar::HyperCasual {
class SystemService;
}

// The game as the app loop sees it: loads the main scene and calls the components the engine drives
// itself (the sound manager, the ad bootstrap, the ad stand-in's screen, the system service, then the game
// controller) in a fixed order.
class GameHost : public IGameHost {
public:
    explicit GameHost(std::string mainScenePath = "Scenes/Main") : mainScenePath_(std::move(mainScenePath)) {}

    bool Start() override;
    void Update(float dt) override;
    void FixedUpdate(float dt) override;
    void OnApplicationPause(bool paused) override;
    void OnQuit() override;

    // Set on the game controller at start-up (headless runs: nobody can answer a reward offer).
    bool skipRewardOffers = false;
    // Headless runs: nobody can end a stuck advertisement either, so the host presses the emergency next
    // button as soon as the ad service shows it.
    bool endStuckAds = false;
    // Set on the game controller at start-up (headless runs: nobody can fix a level that does not load).
    bool stopOnLevelLoadFailure = false;
    // Installed on the game controller at start-up: called once per finished level.
    std::function<void(Main&, bool win)> onLevelFinished;

    Main* main() const { return main_.Get(); }
    GameObject* sceneRoot() const { return root_.Get(); }

private:
    std::string mainScenePath_;
    Ref<GameObject> root_;
    Ref<Main> main_;
    Ref<Oxnar::HyperCasual::SystemService> systemService_;
    Ref<Oxnar::SoundManager> soundManager_;
    Ref<Oxnar::ScalabilityAdWrapper> adWrapper_;
    Ref<LocalAdScreen> adScreen_;

    void EndStuckAd();
};
