/*
 * Brings the main scene to life and passes the app loop's calls on to the components that are
 * driven by hand. Start has to succeed first: it registers the component types, instantiates the
 * scene and stores the components it finds there, and the other entry points work on those stored
 * references. A missing scene or game controller fails the start, while the other components are
 * optional and are skipped when absent.
 */
#include "game/GameHost.h"

#include "game/GameComponents.h"
#include "game/Main.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Templates.h"
#include "platform/sdk/LocalAdScreen.h"
#include "services/AdService.h"
#include "services/ScalabilityAdWrapper.h"
#include "services/SystemService.h"
#include "sound/SoundManager.h"

bool GameHost::Start() {
    RegisterGameComponents();
    root_ = Templates::Instantiate(mainScenePath_, nullptr);
    if (!root_) {
        Log::Error("GameHost: the main scene " + mainScenePath_ + " could not be loaded");
        return false;
    }
    main_ = root_->GetComponentInChildren<Main>(true);
    if (!main_) {
        Log::Error("GameHost: the main scene has no Main component");
        return false;
    }
    systemService_ = root_->GetComponentInChildren<Oxnar::HyperCasual::SystemService>(true);
    soundManager_ = root_->GetComponentInChildren<Oxnar::SoundManager>(true);
    adWrapper_ = root_->GetComponentInChildren<Oxnar::ScalabilityAdWrapper>(true);
    adScreen_ = root_->GetComponentInChildren<LocalAdScreen>(true);
    if (adScreen_ && adWrapper_ && adWrapper_->adKeys)
        adScreen_->bannerAdUnitId = adWrapper_->adKeys->BannerAdUnitId();
    main_->skipRewardOffers = skipRewardOffers;
    main_->stopOnLevelLoadFailure = stopOnLevelLoadFailure;
    if (onLevelFinished) {
        // The lambda reads onLevelFinished through this at each call, so the host must outlive the
        // controller's use of it.
        main_->onLevelFinished = [this](bool win) { onLevelFinished(*main_, win); };
    }
    main_->Start();
    return true;
}

void GameHost::Update(float dt) {
    if (soundManager_)
        soundManager_->Update();
    if (adWrapper_)
        adWrapper_->Update();
    if (adScreen_)
        adScreen_->Update();
    if (systemService_)
        systemService_->ManualUpdate(dt);
    // Comes after the service's update, so that a button shown during that update is pressed in
    // the same frame, before the controller runs.
    if (endStuckAds)
        EndStuckAd();
    if (main_)
        main_->Update(dt);
}

void GameHost::EndStuckAd() {
    Oxnar::HyperCasual::AdService* ads = systemService_ ? systemService_->adService : nullptr;
    if (!ads || !ads->EmergencyNextButtonVisible())
        return;
    Log::Info("GameHost: nobody can close the stuck advertisement; the emergency next button ends it");
    ads->OnClickEmergencyNextButton();
}

void GameHost::FixedUpdate(float dt) {
    if (main_)
        main_->FixedUpdate(dt);
}

void GameHost::OnApplicationPause(bool paused) {
    if (systemService_)
        systemService_->OnApplicationPause(paused);
    // Leaving the app must not lose progress.
    if (paused)
        PlayerPrefs::Save();
}

void GameHost::OnQuit() {
    // Analytics and the service's file writes finish before the process ends.
    if (systemService_)
        systemService_->OnApplicationQuit();
    // Saved last, so that preferences written while the service quits are included.
    PlayerPrefs::Save();
}
