/*
 * Ties the game's services together: the saved service record, rendering quality, ads, analytics,
 * consent, store review, vibration and debug tools. ManualStart creates the analytics objects,
 * loads the record and starts CoStart, which finishes the slower start-up over later frames.
 * ManualUpdate then drives the parts each frame, while the level, pause and quit hooks measure
 * time and save. saveData_ is the shared state: play time, ad counts, quality and settings live
 * there and reach storage through Save. Optional parts such as adService and analytics_ may be
 * null, and calls that need them are then skipped.
 */
#include "services/SystemService.h"

#include <algorithm>

#include "platform/App.h"
#include "platform/FieldReader.h"
#include "platform/PlayerPrefs.h"
#include "platform/Resources.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/sdk/SdkRegistry.h"
#include "platform/ui/Text.h"
#include "services/AdService.h"
#include "services/DebugMenuBase.h"
#include "services/FpsView.h"
#include "services/GdprDialog.h"
#include "services/HiddenCommand.h"
#include "services/StoreReview.h"
#include "services/Vibrator.h"

namespace Oxnar::HyperCasual {

namespace {

// Together with the message, an exception event carries at most nine parameters.
constexpr int kMaxTraceParameters = 8;

// The universal time now as "yyyy-MM-dd HH:mm:ss", which reads back as a date and time on any device.
std::string UniversalNowText() {
    const std::tm t = Clock::UniversalNow();
    // std::tm counts years from 1900 and months from 0, so tm_year 125 with tm_mon 0 prints as
    // 2025-01.
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                       t.tm_hour, t.tm_min, t.tm_sec);
}

// The trace cut at line feeds into at most maxPieces non-empty pieces; the last one keeps the rest of the
// trace whole.
std::vector<std::string> SplitTrace(const std::string& trace, int maxPieces) {
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    while (pos < trace.size()) {
        // Skipping line feeds one by one means that blank lines yield no empty pieces.
        if (trace[pos] == '\n') {
            ++pos;
            continue;
        }
        // Only one piece is left to fill: with maxPieces 3, "a\nb\nc\nd" becomes "a", "b" and
        // "c\nd".
        if (static_cast<int>(pieces.size()) == maxPieces - 1) {
            pieces.push_back(trace.substr(pos));
            break;
        }
        std::size_t end = trace.find('\n', pos);
        if (end == std::string::npos)
            end = trace.size();
        pieces.push_back(trace.substr(pos, end - pos));
        pos = end;
    }
    return pieces;
}

// Gives the asset list a named field, so that the JSON reader for objects can read what is a bare
// array in the scene.
struct RenderQualityAssets {
    std::vector<RenderQualityAsset> urpAssets;
    JSON_FIELDS(RenderQualityAssets, urpAssets)
};

// The scene's render-quality assets; a wrong one is logged and the assets stay as they were.
void ReadRenderQualityAssets(FieldReader& f, std::vector<RenderQualityAsset>& out) {
    const Json* j = f.Get("urpAssets");
    if (!j)
        return;
    Json wrapper = Json::object();
    wrapper["urpAssets"] = *j;
    // Read into a temporary, so a failure halfway leaves the caller's list untouched.
    RenderQualityAssets assets;
    std::string error;
    if (JsonUtility::FromJson(JsonUtility::Dump(wrapper, false), assets, error))
        out = std::move(assets.urpAssets);
    else
        Log::Error(f.source() + ": resolutionSettings.urpAssets: " + error);
}

}  // namespace

// ---- Service record ----

SystemService::SaveData::SaveData(float defaultUrpDpi)
    : vibrationEnabled(true), soundEnabled(true), urpDpi(defaultUrpDpi), msaa(1) {
    Verify(defaultUrpDpi);
}

// Zero counts as not set and is replaced by the default; other values stay as stored.
void SystemService::SaveData::Verify(float defaultUrpDpi) {
    if (msaa == 0)
        msaa = 1;
    if (urpDpi == 0.0f)
        urpDpi = defaultUrpDpi;
}

void SystemService::Save() {
    // Before the record is loaded there is nothing to write, so hooks such as OnApplicationPause
    // may call this early.
    if (!saveData_)
        return;
    PlayerPrefs::SetString(kSaveDataKey, JsonUtility::ToJson(*saveData_));
    PlayerPrefs::Save();
}

// Ends with a record in every case. A readable one is kept and its unset values are filled in; an
// empty or unreadable text leads to a new record and counts as a first start. When called from
// ManualStart, the log listener is not attached yet, so a read failure is logged but not sent as
// an event.
void SystemService::LoadServiceRecord() {
    const std::string text = PlayerPrefs::GetString(kSaveDataKey, "");
    Log::Info(text);
    if (!text.empty()) {
        SaveData stored;
        std::string error;
        if (JsonUtility::FromJson(text, stored, error))
            saveData_ = std::move(stored);
        else
            Log::Exception("SystemService: the stored service record cannot be read: " + error);
    }
    if (saveData_) {
        saveData_->Verify(resolutionSettings.defaultUrpDpi);
        firstAccess_ = false;
        return;
    }
    // The new record exists in memory alone until the next Save.
    saveData_.emplace(resolutionSettings.defaultUrpDpi);
    saveData_->firstOpenTime = UniversalNowText();
    firstAccess_ = true;
}

// ---- Start-up ----

SystemService::SystemService() = default;

// Repeats the work of OnDestroy in case that was not called; ids and the menu reference are
// cleared on the first pass, so a second one finds nothing to do.
SystemService::~SystemService() {
    StopBackgroundWork();
    DestroyDebugMenu();
}

void SystemService::Configure(FieldReader& f) {
    f.Read("reviewRequestTimeInSeconds", reviewRequestTimeInSeconds);
    f.ReadRef("adService", adService);
    f.ReadRef("hiddenCommand", hiddenCommand);
    f.ReadObject("canvasTransform", canvasTransform);
    f.Read("debugMenuPrefab", debugMenuPrefab);
    // These values have to be read before ManualStart, which uses the default density for the
    // record and the assets and minimum side for the first quality.
    FieldReader resolution = f.Nested("resolutionSettings");
    resolution.Read("defaultUrpDpi", resolutionSettings.defaultUrpDpi);
    resolution.Read("minVmin", resolutionSettings.minVmin);
    ReadRenderQualityAssets(resolution, resolutionSettings.urpAssets);
}

void SystemService::OnDestroy() {
    StopBackgroundWork();
    DestroyDebugMenu();
}

// Both the log listener and the start routine use this object, so they must not outlast it. An id
// of 0 means that nothing is registered or running.
void SystemService::StopBackgroundWork() {
    if (logListenerId_ != 0) {
        Log::RemoveListener(logListenerId_);
        logListenerId_ = 0;
    }
    if (startRoutineId_ != 0) {
        App::Routines().Stop(startRoutineId_);
        startRoutineId_ = 0;
    }
}

void SystemService::ManualStart(const Entries& abTestEntries, std::function<void()> onTestGroupAssign) {
    // A second run would replace the writer and analytics objects still in use and add a second
    // log listener.
    if (started_) {
        Log::Warning("SystemService.ManualStart(): already started");
        return;
    }
    started_ = true;
    // OnLogReceived compares against this thread, so ManualStart has to be called on the main one.
    mainThread_ = std::this_thread::get_id();
    physicalWidth_ = Screen::width();
    physicalHeight_ = Screen::height();
    physicalDpi_ = Screen::dpi();
    // ApplyStoredQuality below calculates with these numbers, so the scaler needs them first.
    scaler_.SetPhysicalScreen(physicalWidth_, physicalHeight_, physicalDpi_);
    // The vibrator looks for its device now, at start-up, rather than in the middle of a duel.
    (void)TheVibrator();
    if (hiddenCommand)
        hiddenCommand->onMatch = [this] { ShowDebugMenu(); };

    // The order follows the references: the analytics wrapper is given the writer, and the ad
    // analytics are given the wrapper.
    fileWriter_ = std::make_unique<Oxnar::FileWriter>();
    analytics_ = std::make_unique<Oxnar::FirebaseWrapper>(*fileWriter_, "", std::move(analyticsSdk_));
    adAnalytics_ = std::make_unique<FirebaseAdAnalytics>(*analytics_);

    // The record comes first, because the quality, the test groups and CoStart below all read it.
    LoadServiceRecord();
    ApplyStoredQuality();

    // Groups are assigned, and the callback runs, just for a record that has no assignment yet;
    // later starts keep the stored one.
    if (!saveData_->testGroupAssigned) {
        InitializeAbTests(abTestEntries);
        if (onTestGroupAssign)
            onTestGroupAssign();
    }

    // Attached near the end, so exceptions logged earlier in this method are not forwarded.
    logListenerId_ = Log::AddListener([this](const std::string& message, const std::string& trace,
                                             LogLevel level) { OnLogReceived(message, trace, level); });
    startRoutineId_ = App::Routines().Start(CoStart(firstAccess_));
}

// The scaler may not grant the stored density: 500 on a 400 dpi screen comes back as 400. The
// record then takes the density in effect, so the next step starts from the real value.
void SystemService::ApplyStoredQuality() {
    const float inEffect = scaler_.UpdateResolution(saveData_->urpDpi, saveData_->msaa);
    if (inEffect != saveData_->urpDpi) {
        saveData_->urpDpi = inEffect;
        Save();
    }
}

Routine SystemService::CoStart(bool firstAccess) {
    // The ad-mediation SDK's start-up comes first; analytics follows it, and events reported in the meantime
    // wait in the wrapper's queue.
    bool isInChina = false;
    bool needGdprDialog = false;
    if (adService) {
        co_await adService->CoStart(this, adAnalytics_.get());
        // On a first start the conversion value is reported with the new record's counts; after
        // that it is updated when an ad has been shown.
        if (firstAccess)
            adService->TryUpdateConversionValue(saveData_->interstitialCount, saveData_->rewardedCount,
                                                saveData_->firstOpenTime);
        isInChina = adService->IsInChina();
        needGdprDialog = adService->NeedGdprDialog();
    } else {
        // Without an ad service the routine still gives up one frame. Analytics therefore starts
        // after ManualStart has returned, and the id cleared at the end is not overwritten by
        // ManualStart storing it.
        co_await Routine::NextFrame();
    }
    // Waits for the ad service's start-up because the isInChina answer is read from there.
    InitializeAnalytics(isInChina);
    if (needGdprDialog)
        co_await CoShowGdprDialog();
    // The routine is ending, so StopBackgroundWork must no longer try to stop it by this id.
    startRoutineId_ = 0;
}

// Shows the consent dialog and returns once the player has accepted, which holds up the rest of
// CoStart. Consent is set after that wait; when the template or its GdprDialog component is
// missing, the method returns without touching it.
Routine SystemService::CoShowGdprDialog() {
    if (!Resources::Exists(kGdprDialogPath)) {
        Log::Warning(std::string("SystemService: no consent dialog template ") + kGdprDialogPath);
        co_return;
    }
    Ref<GameObject> dialogObject = Templates::Instantiate(kGdprDialogPath, UiParent());
    Ref<GdprDialog> dialog = dialogObject ? dialogObject->GetComponentInChildren<GdprDialog>(true) : nullptr;
    if (!dialog) {
        // The object was created but cannot serve as a dialog, so it is removed rather than left
        // on the canvas.
        GameObject::Destroy(dialogObject.Get());
        co_return;
    }
    gdprDialog_ = dialog;
    dialog->ShowBlackScreen();
    co_await dialog->CoShow();
    // Cleared before the object is destroyed, so the member does not refer to a dialog that is
    // going away.
    gdprDialog_ = nullptr;
    GameObject::Destroy(dialogObject.Get());
    // The ad service's own SDK is preferred, so that consent reaches the instance it works with;
    // the process-wide one is the fallback.
    IAdMediationSdk* sdk = adService ? adService->MediationSdk() : nullptr;
    IAdMediationSdk& mediation = sdk ? *sdk : SdkRegistry::AdMediation();
    mediation.SetHasUserConsent(true);
    if (analytics_)
        analytics_->AddEvent("ox_gdpr_accept");
    Log::Info(std::string("Accept Gdpr: ") + (mediation.HasUserConsent() ? "True" : "False"));
}

void SystemService::ManualUpdate(float) {
    const float unscaledDt = Time::unscaledDeltaTime();
    // Time during an ad is not counted. The cap keeps a long stall from inflating the total: with
    // a maximum of 0.1 s, a frame of 5 s adds 0.1 s.
    if (saveData_ && !AdPlaying())
        saveData_->totalPlayTime += std::min(unscaledDt, Time::maximumDeltaTime());
    if (adService)
        adService->ManualUpdate();
    if (fileWriter_)
        fileWriter_->Poll();
    if (analytics_)
        analytics_->ManualUpdate();
    if (fpsView_) {
        // The view is updated first, so the label shows this frame's figures.
        fpsView_->ManualUpdate(unscaledDt);
        ShowFpsText();
    }
    if (debugMenu_ && debugMenu_->Visible())
        debugMenu_->ManualUpdate(Time::frameCount());
}

void SystemService::OnApplicationQuit() {
    // The play time of this run is kept for the next one.
    Save();
    // Flushing comes before WaitAll so that file writes it may queue are waited for as well.
    if (analytics_)
        analytics_->Flush();
    if (fileWriter_)
        fileWriter_->WaitAll();
}

void SystemService::OnApplicationPause(bool paused) {
    const auto now = localClock();
    // inSuspend_ pairs each pause with one resume; a repeated pause would otherwise move
    // suspendStartTime_ and lose part of the break.
    if (paused && !inSuspend_) {
        inSuspend_ = true;
        suspendStartTime_ = now;
        // A phone may end an app in the background without a word: the play time counted so far is kept.
        Save();
    } else if (!paused && inSuspend_) {
        inSuspend_ = false;
        // Moves the level's start forward by the length of the break. A level begun at 12:00 and
        // suspended from 12:01 to 12:06 now starts at 12:05, so ending it at 12:07 counts two
        // minutes.
        levelStartTime_ += now - suspendStartTime_;
    }
}

// ---- Level events ----

void SystemService::OnLevelStart(bool sendAnalyticsEvent) {
    // Time and frame are recorded even when no event is sent, because OnLevelFinished measures
    // from them for the quality step.
    levelStartTime_ = localClock();
    levelStartFrame_ = Time::frameCount();
    if (sendAnalyticsEvent && analytics_)
        analytics_->AddEvent(Oxnar::FirebaseWrapper::EventType::LevelStart,
                             {Oxnar::FirebaseWrapper::Param("total_play_time", TotalPlayTime())});
}

void SystemService::OnLevelEnd(bool sendAnalyticsEvent) {
    OnLevelFinished("LevelEnd", sendAnalyticsEvent,
                    Oxnar::FirebaseWrapper::Event(Oxnar::FirebaseWrapper::EventType::LevelEnd, {}));
}

// Level failure has no event type of its own here, so it goes out as a custom event under its
// name.
void SystemService::OnLevelFail(bool sendAnalyticsEvent) {
    OnLevelFinished("LevelFail", sendAnalyticsEvent, Oxnar::FirebaseWrapper::Event("ox_level_fail", {}));
}

// Shared end of a won or failed level: measures it, sends the event if wanted, lets the scaler
// take one quality step and saves.
void SystemService::OnLevelFinished(const char* logWord, bool send, Oxnar::FirebaseWrapper::Event event) {
    const double t = Clock::SecondsBetween(levelStartTime_, localClock());
    // A level ended in the frame it started counts as one frame, so the averages stay finite.
    const int frames = std::max(1, Time::frameCount() - levelStartFrame_);
    // In milliseconds, as the scaler expects: 60 s over 3000 frames gives 20 ms, which it judges
    // as 50 fps.
    const double avgFrameTime = t * 1000.0 / frames;
    Log::Infof("{}: t={:.3f} avgFrameTime={:.2f}", logWord, t, avgFrameTime);
    if (send && analytics_) {
        using Param = Oxnar::FirebaseWrapper::Param;
        // The event's avg_frame_time is in seconds, unlike the variable above: 0.02 for the same
        // level.
        std::vector<Param> parameters{Param("level_time", t), Param("avg_frame_time", t / frames),
                                      Param("total_play_time", TotalPlayTime())};
        // Custom events are identified by their name, the others by their type, hence the two
        // overloads.
        if (event.type == Oxnar::FirebaseWrapper::EventType::Custom)
            analytics_->AddEvent(event.customName, std::move(parameters));
        else
            analytics_->AddEvent(event.type, std::move(parameters));
    }
    // The scaler changes the record's two fields in place, and the Save below stores them.
    if (saveData_)
        scaler_.TryChangeResolution(avgFrameTime, saveData_->urpDpi, saveData_->msaa);
    // Saved at every level's end, whatever else changed: a run that ends without a word keeps its play time.
    Save();
}

// ---- Error forwarding ----

void SystemService::OnLogReceived(const std::string& logString, const std::string& stackTrace,
                                  LogLevel type) {
    // The error line OnException writes is not of level Exception, so it does not come back here
    // and loop. Messages from other threads are dropped, since the members used from here on have
    // no lock.
    if (type != LogLevel::Exception || std::this_thread::get_id() != mainThread_)
        return;
    OnException(logString, stackTrace);
}

// Sends the trace as numbered parameters and logs the same pieces as one error text. Without
// analytics the log text is all that remains.
void SystemService::OnException(const std::string& logString, const std::string& stackTrace) {
    using Param = Oxnar::FirebaseWrapper::Param;
    // A trace of twelve lines gives trace1 to trace7 one line each, and trace8 the remaining five.
    const std::vector<std::string> pieces = SplitTrace(stackTrace, kMaxTraceParameters);
    std::vector<Param> parameters;
    parameters.reserve(pieces.size() + 1);
    parameters.emplace_back("message", logString);
    std::string text = "SystemService.OnException(): " + logString + "\n";
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string name = "trace" + std::to_string(i + 1);
        text += fmt::format("\t{0}: {1}\n", name, pieces[i]);
        parameters.emplace_back(name, pieces[i]);
    }
    Log::Error(text);
    if (analytics_)
        analytics_->AddEvent("ox_exception", std::move(parameters));
}

// ---- Advertisements ----

bool SystemService::AdPlaying() const {
    // Without an ad service this and the queries below answer false, so callers need no check of
    // their own.
    return adService && adService->Playing();
}

bool SystemService::LastAdShown() const {
    return adService && adService->LastAdShown();
}

bool SystemService::LastRewardedReceived() const {
    return adService && adService->LastRewardedReceived();
}

bool SystemService::InterstitialReady() const {
    return adService && adService->InterstitialReady();
}

bool SystemService::RewardedReady() const {
    return adService && adService->RewardedReady();
}

void SystemService::LoadRewarded() {
    if (adService)
        adService->LoadRewarded();
}

void SystemService::HideBanner() {
    if (adService)
        adService->HideBanner();
}

void SystemService::ShowMediationDebugger() {
    if (adService)
        adService->ShowMediationDebugger();
}

// Once enough play time has built up, the store review takes the place of one interstitial; the ad
// is skipped for that call. After that reviewRequested is set and calls go to the ad service
// again.
Routine SystemService::CoShowInterstitial() {
    if (saveData_ && !saveData_->reviewRequested &&
        saveData_->totalPlayTime >= static_cast<double>(reviewRequestTimeInSeconds)) {
        co_await CoRequestStoreReview();
        co_return;
    }
    if (!adService)
        co_return;
    co_await adService->CoShowInterstitial();
    // adService is checked again because the wait can span many frames. An ad that was not shown
    // is not counted.
    if (adService && adService->LastAdShown())
        OnInterstitialAdEnd();
}

// Needs a loaded record, which CoShowInterstitial checks before calling.
Routine SystemService::CoRequestStoreReview() {
    Log::Info(fmt::format("StoreReview: {} >= {}", saveData_->totalPlayTime, reviewRequestTimeInSeconds));
    co_await StoreReview::CoRequestReview(storeReview);
    if (analytics_)
        analytics_->AddEvent("ox_store_review");
    // Set whatever the outcome, since the review routine returns no result; a player is therefore
    // not asked again after an error.
    saveData_->reviewRequested = true;
    Save();
}

Routine SystemService::CoShowRewarded() {
    if (!adService)
        co_return;
    co_await adService->CoShowRewarded();
    // Counts ads that were shown, whether or not the reward was received; LastRewardedReceived
    // answers that separately.
    if (adService && adService->LastAdShown())
        OnRewardedAdEnd();
}

void SystemService::OnInterstitialAdEnd() {
    if (!saveData_)
        return;
    // Raised and saved before the conversion update, so that the update works with the new total.
    ++saveData_->interstitialCount;
    Save();
    if (adService)
        adService->TryUpdateConversionValue(saveData_->interstitialCount, saveData_->rewardedCount,
                                            saveData_->firstOpenTime);
}

void SystemService::OnRewardedAdEnd() {
    if (!saveData_)
        return;
    // Same order as for interstitials: count, save, then report both totals.
    ++saveData_->rewardedCount;
    Save();
    if (adService)
        adService->TryUpdateConversionValue(saveData_->interstitialCount, saveData_->rewardedCount,
                                            saveData_->firstOpenTime);
}

// ---- Debug tools ----

void SystemService::ShowDebugMenu() {
    // The menu is built on first use and started once; later calls show the same one again.
    if (!debugMenu_) {
        debugMenu_ = CreateDebugMenu();
        debugMenu_->ManualStart(this);
    }
    debugMenu_->Show();
}

// The menu from its template under the canvas; without a usable template, a bare menu object that keeps its
// texts and state to itself.
Oxnar::DebugMenuBase* SystemService::CreateDebugMenu() {
    if (Resources::Exists(debugMenuPrefab)) {
        GameObject* menuObject = Templates::Instantiate(debugMenuPrefab, UiParent());
        if (Oxnar::DebugMenuBase* menu =
                menuObject ? menuObject->GetComponentInChildren<Oxnar::DebugMenuBase>(true) : nullptr)
            return menu;
        // Removes the template's object when it holds no menu, so that the bare fallback below
        // does not leave a stray one beside it. menuObject may be null here.
        GameObject::Destroy(menuObject);
        Log::Warning("SystemService: the debug menu template " + debugMenuPrefab + " has no DebugMenuBase");
    } else {
        Log::Warning("SystemService: no debug menu template " + debugMenuPrefab);
    }
    // ShowDebugMenu uses the result without a check, so this path has to deliver a menu too.
    return GameObject::Create("DebugMenu", UiParent())->AddComponent<Oxnar::DebugMenuBase>();
}

// The menu calls back into this service, so it does not outlive it.
void SystemService::DestroyDebugMenu() {
    // Destroys the whole game object, which takes the template's other parts with it.
    if (Oxnar::DebugMenuBase* menu = debugMenu_.Get())
        GameObject::Destroy(menu->gameObject());
    debugMenu_.Reset();
}

// Switching off hides the view but keeps it, so switching on again creates neither the view nor
// its label a second time. Without a usable template the view still runs, just without a label.
void SystemService::SetEnableFpsView(bool enabled) {
    if (!enabled) {
        if (fpsView_)
            fpsView_->Hide();
        return;
    }
    if (!fpsView_) {
        fpsView_ = std::make_unique<Oxnar::FpsView>();
        if (Resources::Exists(kFpsViewPath))
            if (GameObject* view = Templates::Instantiate(kFpsViewPath, UiParent()))
                fpsText_ = view->GetComponentInChildren<Text>(true);
    }
    fpsView_->Show(this);
}

// Parent for the dialogs and views created here: the configured canvas, or this component's own
// transform when none is set.
Transform* SystemService::UiParent() const {
    return canvasTransform ? canvasTransform->transform() : transform();
}

void SystemService::ShowFpsText() {
    Text* text = fpsText_.Get();
    if (!text)
        return;
    // The label follows the view's visibility here, so after Hide it disappears with the next
    // ManualUpdate.
    text->enabled = fpsView_->Visible();
    if (text->enabled)
        text->text = fpsView_->Text();
}

// ---- Vibration ----

bool SystemService::VibrationEnabled() const {
    // Vibration counts as enabled until the record is loaded.
    return saveData_ ? saveData_->vibrationEnabled : true;
}

void SystemService::SetEnableVibration(bool enabled) {
    // Without a record there is nowhere to keep the choice, so it is dropped.
    if (!saveData_)
        return;
    saveData_->vibrationEnabled = enabled;
    Save();
}

Vibrator& SystemService::TheVibrator() const {
    // A vibrator set on this service takes precedence over the shared instance.
    return vibrator ? *vibrator : Vibrator::Instance();
}

bool SystemService::HasVibrator() const {
    return TheVibrator().Enabled;
}

void SystemService::VibrateWeak() {
    // The player's setting is checked here, so callers can request a vibration without looking at
    // it.
    if (VibrationEnabled())
        TheVibrator().VibrateWeak();
}

void SystemService::VibrateStrong() {
    if (VibrationEnabled())
        TheVibrator().VibrateStrong();
}

}  // namespace Oxnar::HyperCasual
