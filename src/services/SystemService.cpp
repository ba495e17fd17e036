#include "services/SystemService.h"

#include <algorithm>

#include "platform/App.h"
#include "platform/FieldReader.h"
#include "platform/PlayerPrefs.h"
#include "platform/Time.h"

namespace Oxnar::HyperCasual {

namespace {

constexpr int kMaxTraceParameters = 8;

// The universal time now as "yyyy-MM-dd HH:mm:ss", which reads back as a date and time on any device.
std::string UniversalNowText() {
    const std::tm t = Clock::UniversalNow();
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                       t.tm_hour, t.tm_min, t.tm_sec);
}

// The trace cut at line feeds into at most maxPieces non-empty pieces; the last one keeps the rest of the
// trace whole.
std::vector<std::string> SplitTrace(const std::string& trace, int maxPieces) {
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    while (pos < trace.size()) {
        if (trace[pos] == '\n') {
            ++pos;
            continue;
        }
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

}  // namespace

// ---- Service record ----

SystemService::SaveData::SaveData(float defaultUrpDpi)
    : vibrationEnabled(true), soundEnabled(true), urpDpi(defaultUrpDpi), msaa(1) {
    Verify(defaultUrpDpi);
}

void SystemService::SaveData::Verify(float defaultUrpDpi) {
    if (msaa == 0)
        msaa = 1;
    if (urpDpi == 0.0f)
        urpDpi = defaultUrpDpi;
}

void SystemService::Save() {
    if (!saveData_)
        return;
    PlayerPrefs::SetString(kSaveDataKey, JsonUtility::ToJson(*saveData_));
    PlayerPrefs::Save();
}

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
    saveData_.emplace(resolutionSettings.defaultUrpDpi);
    saveData_->firstOpenTime = UniversalNowText();
    firstAccess_ = true;
}

// ---- Start-up ----

SystemService::~SystemService() {
    StopBackgroundWork();
}

void SystemService::Configure(FieldReader& f) {
    f.Read("reviewRequestTimeInSeconds", reviewRequestTimeInSeconds);
    FieldReader resolution = f.Nested("resolutionSettings");
    resolution.Read("defaultUrpDpi", resolutionSettings.defaultUrpDpi);
}

void SystemService::OnDestroy() {
    StopBackgroundWork();
}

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
    if (started_) {
        Log::Warning("SystemService.ManualStart(): already started");
        return;
    }
    started_ = true;
    mainThread_ = std::this_thread::get_id();
    physicalWidth_ = Screen::width();
    physicalHeight_ = Screen::height();
    physicalDpi_ = Screen::dpi();

    fileWriter_ = std::make_unique<Oxnar::FileWriter>();
    analytics_ = std::make_unique<Oxnar::FirebaseWrapper>(*fileWriter_, "", std::move(analyticsSdk_));

    LoadServiceRecord();

    if (!saveData_->testGroupAssigned) {
        InitializeAbTests(abTestEntries);
        if (onTestGroupAssign)
            onTestGroupAssign();
    }

    logListenerId_ = Log::AddListener([this](const std::string& message, const std::string& trace,
                                             LogLevel level) { OnLogReceived(message, trace, level); });
    startRoutineId_ = App::Routines().Start(CoStart(firstAccess_));
}

Routine SystemService::CoStart(bool firstAccess) {
    (void)firstAccess;
    // The ad-mediation SDK's start-up comes first; analytics follows it, and events reported in the meantime
    // wait in the wrapper's queue.
    co_await Routine::NextFrame();
    InitializeAnalytics(false);
    startRoutineId_ = 0;
}

void SystemService::ManualUpdate(float) {
    if (saveData_ && !AdPlaying())
        saveData_->totalPlayTime += std::min(Time::unscaledDeltaTime(), Time::maximumDeltaTime());
    if (fileWriter_)
        fileWriter_->Poll();
    if (analytics_)
        analytics_->ManualUpdate();
}

void SystemService::OnApplicationPause(bool paused) {
    const auto now = localClock();
    if (paused && !inSuspend_) {
        inSuspend_ = true;
        suspendStartTime_ = now;
    } else if (!paused && inSuspend_) {
        inSuspend_ = false;
        levelStartTime_ += now - suspendStartTime_;
    }
}

// ---- Level events ----

void SystemService::OnLevelStart(bool sendAnalyticsEvent) {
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

void SystemService::OnLevelFail(bool sendAnalyticsEvent) {
    OnLevelFinished("LevelFail", sendAnalyticsEvent, Oxnar::FirebaseWrapper::Event("ox_level_fail", {}));
}

void SystemService::OnLevelFinished(const char* logWord, bool send, Oxnar::FirebaseWrapper::Event event) {
    const double t = Clock::SecondsBetween(levelStartTime_, localClock());
    // A level ended in the frame it started counts as one frame, so the averages stay finite.
    const int frames = std::max(1, Time::frameCount() - levelStartFrame_);
    const double avgFrameTime = t * 1000.0 / frames;
    Log::Infof("{}: t={:.3f} avgFrameTime={:.2f}", logWord, t, avgFrameTime);
    if (send && analytics_) {
        using Param = Oxnar::FirebaseWrapper::Param;
        std::vector<Param> parameters{Param("level_time", t), Param("avg_frame_time", t / frames),
                                      Param("total_play_time", TotalPlayTime())};
        if (event.type == Oxnar::FirebaseWrapper::EventType::Custom)
            analytics_->AddEvent(event.customName, std::move(parameters));
        else
            analytics_->AddEvent(event.type, std::move(parameters));
    }
}

// ---- Error forwarding ----

void SystemService::OnLogReceived(const std::string& logString, const std::string& stackTrace,
                                  LogLevel type) {
    if (type != LogLevel::Exception || std::this_thread::get_id() != mainThread_)
        return;
    OnException(logString, stackTrace);
}

void SystemService::OnException(const std::string& logString, const std::string& stackTrace) {
    using Param = Oxnar::FirebaseWrapper::Param;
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

// ---- Advertisements (stand-in until the ad service is wired in) ----

void SystemService::LoadRewarded() {
    rewardedReady_ = true;
}

Routine SystemService::CoPlayAd(bool rewarded) {
    bool shows = rewarded ? rewardedReady_ : adStandIn.interstitialShows;
    lastAdShown_ = false;
    lastRewardedReceived_ = false;
    if (!shows)
        co_return;
    adPlaying_ = true;
    if (!rewarded)
        ++interstitialsShown_;
    co_await Routine::Seconds(adStandIn.adSeconds);
    adPlaying_ = false;
    lastAdShown_ = true;
    if (rewarded) {
        lastRewardedReceived_ = adStandIn.rewardedGrants;
        rewardedReady_ = false;
    }
}

Routine SystemService::CoShowInterstitial() {
    return CoPlayAd(false);
}

Routine SystemService::CoShowRewarded() {
    return CoPlayAd(true);
}

// ---- Vibration ----

bool SystemService::VibrationEnabled() const {
    return saveData_ ? saveData_->vibrationEnabled : true;
}

void SystemService::SetEnableVibration(bool enabled) {
    if (!saveData_)
        return;
    saveData_->vibrationEnabled = enabled;
    Save();
}

void SystemService::VibrateWeak() {
    if (VibrationEnabled())
        ++weakVibrations_;
}

void SystemService::VibrateStrong() {
    if (VibrationEnabled())
        ++strongVibrations_;
}

}  // namespace Oxnar::HyperCasual
