#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Component.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/sdk/IAnalyticsSdk.h"
#include "platform/sdk/IStoreReview.h"
#include "services/FileWriter.h"
#include "services/FirebaseAdAnalytics.h"
#include "services/FirebaseWrapper.h"
#include "services/IVibrator.h"
#include "services/ResolutionScaler.h"
#include "services/ResolutionSettings.h"

class GameObject;
class Text;

namespace Oxnar {
class HiddenCommand;
class DebugMenuBase;
class FpsView;
}  // namespace Oxnar

namespace Oxnar::HyperCasual {

class AdService;
class GdprDialog;
class Vibrator;

// The game's one way to everything that is not gameplay: the service record, analytics, A/B test groups,
// level events, advertisements and vibration. The game controller calls ManualStart once, then reports each
// level's start and end; the engine calls ManualUpdate every rendered frame.
class SystemService : public Component, public IVibrator {
public:
    static constexpr const char* kSaveDataKey = "Oxnar.HyperCasual.SystemService.SaveData";

    struct AbTestEntry {
        int index = 0;
        std::string prefix;
        std::vector<std::string> values;

        AbTestEntry() = default;
        AbTestEntry(int index_, std::string prefix_, std::vector<std::string> values_)
            : index(index_), prefix(std::move(prefix_)), values(std::move(values_)) {}
        static AbTestEntry CreateBool(int index, std::string prefix) {
            return AbTestEntry(index, std::move(prefix), {"on", "off"});
        }
    };
    // Empty slots are allowed.
    using Entries = std::vector<std::optional<AbTestEntry>>;

    // The service record, stored as compact JSON under kSaveDataKey. A default-constructed record is all
    // zero, false and empty: what a stored text without a key leaves in that field.
    struct SaveData {
        double totalPlayTime = 0.0;
        bool vibrationEnabled = false;
        bool soundEnabled = false;
        bool testGroupAssigned = false;
        bool reviewRequested = false;
        std::vector<std::string> testGroupValues;
        float urpDpi = 0.0f;
        int msaa = 0;
        int interstitialCount = 0;
        int rewardedCount = 0;
        int bannerCount = 0;
        std::string firstOpenTime;

        SaveData() = default;
        // A new record.
        explicit SaveData(float defaultUrpDpi);
        // Repairs the fields for which zero is invalid.
        void Verify(float defaultUrpDpi);

        JSON_FIELDS(SaveData, totalPlayTime, vibrationEnabled, soundEnabled, testGroupAssigned,
                    reviewRequested, testGroupValues, urpDpi, msaa, interstitialCount, rewardedCount,
                    bannerCount, firstOpenTime)
    };

    using ResolutionSettings = Oxnar::HyperCasual::ResolutionSettings;

    static constexpr const char* kGdprDialogPath = "Oxnar/Prefabs/GdprDialog";
    static constexpr const char* kFpsViewPath = "Oxnar/Prefabs/FpsView";
    static constexpr const char* kDebugMenuPath = "Oxnar/Prefabs/DebugMenu";

    SystemService();
    ~SystemService() override;
    void Configure(FieldReader& fields) override;
    void OnDestroy() override;

    // Before ManualStart: the analytics SDK to use (none: the local stand-in in the data folder).
    void SetAnalyticsSdk(std::unique_ptr<IAnalyticsSdk> sdk) { analyticsSdk_ = std::move(sdk); }

    void ManualStart(const Entries& abTestEntries, std::function<void()> onTestGroupAssign);
    void ManualUpdate(float deltaTime);
    // Going to the background starts a suspension (left out of the level's duration) and saves the record;
    // coming back ends it.
    void OnApplicationPause(bool paused);
    // The application ends: finishes analytics' start-up check, sends what is queued and completes the
    // file writes, so a short run loses nothing.
    void OnApplicationQuit();

    // A/B test groups.
    void InitializeAbTests(const Entries& entries);
    void InitializeAbTest(const std::optional<AbTestEntry>& entry);
    void InitializeAnalytics(bool isInChina);
    std::optional<std::string> GetTestGroupRawValue(int index) const;
    std::optional<std::string> GetTestGroupStringValue(int index, const std::string& prefix,
                                                       std::optional<std::string> defaultValue = {}) const;
    std::optional<std::string> GetTestGroupStringValue(const std::optional<AbTestEntry>& entry,
                                                       std::optional<std::string> defaultValue = {}) const;
    bool GetTestGroupBoolValue(int index, const std::string& prefix, bool defaultValue = false) const;
    bool GetTestGroupBoolValue(const std::optional<AbTestEntry>& entry, bool defaultValue = false) const;
    int GetTestGroupIntValue(int index, const std::string& prefix, int defaultValue = 0) const;
    int GetTestGroupIntValue(const std::optional<AbTestEntry>& entry, int defaultValue = 0) const;
    float GetTestGroupFloatValue(int index, const std::string& prefix, float defaultValue = 0.0f) const;
    float GetTestGroupFloatValue(const std::optional<AbTestEntry>& entry, float defaultValue = 0.0f) const;

    // Level timing and events.
    void OnLevelStart(bool sendAnalyticsEvent = true);
    void OnLevelEnd(bool sendAnalyticsEvent = true);
    void OnLevelFail(bool sendAnalyticsEvent = true);

    // Writes the service record to the preference store and the store to disk.
    void Save();

    // Advertisements, through the ad service (without one, nothing is shown and every flag reads false).
    bool AdPlaying() const;
    bool LastAdShown() const;
    bool LastRewardedReceived() const;
    bool InterstitialReady() const;
    bool RewardedReady() const;
    void LoadRewarded();
    void HideBanner();
    void ShowMediationDebugger();
    Routine CoShowInterstitial();
    Routine CoShowRewarded();
    // Count an advertisement that was shown, save and report the conversion value. The show routines call
    // them when their advertisement counted as shown, so the conversion value follows the ads seen during
    // the first day.
    void OnInterstitialAdEnd();
    void OnRewardedAdEnd();

    // Debug tools.
    void ShowDebugMenu();
    void SetEnableFpsView(bool enabled);
    // The debug menu once the tap code has opened it, else none.
    Oxnar::DebugMenuBase* DebugMenu() { return debugMenu_.Get(); }
    Oxnar::FpsView* FpsOverlay() { return fpsView_.get(); }
    // The consent dialog while it is up, else none.
    GdprDialog* ConsentDialog() { return gdprDialog_.Get(); }

    // The rendering size and density now in effect.
    int ScreenWidth() const { return scaler_.ScreenWidth(); }
    int ScreenHeight() const { return scaler_.ScreenHeight(); }
    float ScreenDpi() const { return scaler_.ScreenDpi(); }
    const ResolutionScaler& Scaler() const { return scaler_; }

    double TotalPlayTime() const { return saveData_ ? saveData_->totalPlayTime : 0.0; }
    Oxnar::FirebaseWrapper* Analytics() { return analytics_.get(); }
    Oxnar::FileWriter* Writer() { return fileWriter_.get(); }
    IVibrator& Vibrator() { return *this; }
    // The service record; none before ManualStart.
    const SaveData* ServiceRecord() const { return saveData_ ? &*saveData_ : nullptr; }
    bool FirstAccess() const { return firstAccess_; }

    // IVibrator
    bool HasVibrator() const override;
    bool VibrationEnabled() const override;
    void SetEnableVibration(bool enabled) override;
    void VibrateWeak() override;
    void VibrateStrong() override;

    int reviewRequestTimeInSeconds = 2400;
    ResolutionSettings resolutionSettings;
    // The local clock that level durations and suspensions are measured on (tests replace it).
    std::function<std::chrono::system_clock::time_point()> localClock = [] {
        return std::chrono::system_clock::now();
    };

    // Scene references.
    AdService* adService = nullptr;
    Oxnar::HiddenCommand* hiddenCommand = nullptr;
    // The UI canvas that the consent dialog, the debug menu and the frame-rate overlay are placed under (none:
    // this object).
    GameObject* canvasTransform = nullptr;
    // The debug menu's template, placed under canvasTransform on first use.
    std::string debugMenuPrefab = kDebugMenuPath;
    // The vibrator and the store-review API (none: the process-wide ones; tests set their own).
    Oxnar::HyperCasual::Vibrator* vibrator = nullptr;
    IStoreReview* storeReview = nullptr;

private:
    void LoadServiceRecord();
    Routine CoStart(bool firstAccess);
    void OnLevelFinished(const char* logWord, bool send, Oxnar::FirebaseWrapper::Event event);
    void OnLogReceived(const std::string& logString, const std::string& stackTrace, LogLevel type);
    void OnException(const std::string& logString, const std::string& stackTrace);
    void StopBackgroundWork();
    void ApplyStoredQuality();
    Routine CoShowGdprDialog();
    Routine CoRequestStoreReview();
    Oxnar::HyperCasual::Vibrator& TheVibrator() const;
    Transform* UiParent() const;
    void ShowFpsText();
    Oxnar::DebugMenuBase* CreateDebugMenu();
    void DestroyDebugMenu();

    std::unique_ptr<IAnalyticsSdk> analyticsSdk_;
    std::unique_ptr<Oxnar::FileWriter> fileWriter_;
    std::unique_ptr<Oxnar::FirebaseWrapper> analytics_;
    std::unique_ptr<FirebaseAdAnalytics> adAnalytics_;
    ResolutionScaler scaler_{resolutionSettings};
    Ref<Oxnar::DebugMenuBase> debugMenu_;
    std::unique_ptr<Oxnar::FpsView> fpsView_;
    Ref<Text> fpsText_;
    Ref<GdprDialog> gdprDialog_;
    std::optional<SaveData> saveData_;
    bool started_ = false;
    bool firstAccess_ = false;
    int logListenerId_ = 0;
    int startRoutineId_ = 0;
    std::thread::id mainThread_;

    std::chrono::system_clock::time_point levelStartTime_{};
    std::chrono::system_clock::time_point suspendStartTime_{};
    int levelStartFrame_ = 0;
    bool inSuspend_ = false;
    int physicalWidth_ = 0;
    int physicalHeight_ = 0;
    float physicalDpi_ = 0.0f;
};

}  // namespace Oxnar::HyperCasual
