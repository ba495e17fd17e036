#pragma once

#include <chrono>
#include <limits>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"

class AudioClip;
class AudioClipRequest;
class AudioSource;
class FieldReader;
class GameObject;
class Transform;

namespace Oxnar {

// The game's mixer: two music channels for cross-fades, a fixed set of sound-effect channels with voice
// stealing, and a cache of clips loaded asynchronously by name, counted by reference and evicted least
// recently used. Levels are decibels relative to full scale; nothing is played at or below the silence floor.
class SoundManager : public Component {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Returned when no channel took a request; every channel operation ignores it.
    static constexpr int InvalidChannelIndex = std::numeric_limits<int>::min() + 1;
    // The overlap that makes new music wait until the current music has ended.
    static constexpr float OverlapDurationUntilEnd = -std::numeric_limits<float>::infinity();

    class ClipManager;

    // One cache entry: a clip loading, loaded or failed, and the channels that hold it.
    class Clip {
    public:
        Clip(std::string name, bool useNativeAudio, std::shared_ptr<AudioClipRequest> request);
        ~Clip();
        Clip(const Clip&) = delete;
        Clip& operator=(const Clip&) = delete;

        const std::string& Name() const { return name_; }
        // The loaded clip; none while loading and after a failure.
        const std::shared_ptr<AudioClip>& Asset() const { return asset_; }
        // The load error ("" when none).
        const std::string& Exception() const { return exception_; }
        bool Failed() const { return !exception_.empty(); }
        float Length() const;
        bool Loading() const { return !asset_ && exception_.empty(); }
        bool Referenced() const { return referenceCount_ > 0; }
        int ReferenceCount() const { return referenceCount_; }
        bool UseNativeAudio() const { return useNativeAudio_; }
        void Refer() { ++referenceCount_; }
        void Release();
        // Polls the load while it runs; reports a failure once.
        void ManualUpdate(float deltaTime);
        void Dispose();

    private:
        friend class ClipManager;
        std::string name_;
        bool useNativeAudio_;
        int referenceCount_ = 0;
        std::shared_ptr<AudioClipRequest> loadRequest_;
        std::shared_ptr<AudioClip> asset_;
        std::string exception_;
        std::list<Clip*>::iterator listNode_;
    };

    // The clip cache.
    class ClipManager {
    public:
        ClipManager(std::string rootPath, int cacheSize);
        ~ClipManager();
        ClipManager(const ClipManager&) = delete;
        ClipManager& operator=(const ClipManager&) = delete;

        // The cached entry (moved to the front of the ranking), or a new one whose load has started. Takes no
        // reference.
        std::shared_ptr<Clip> Load(std::string_view name, bool useNativeAudio);
        void Unload(Clip* clip);
        // Removes one reference; unloads the entry when none remain and it is not loading.
        void TryUnload(std::string_view name);
        void UnloadUnused();
        bool IsLoading(std::string_view name) const;
        // 0 for a name not in the cache.
        float GetClipLength(std::string_view name) const;
        // Polls every entry, then trims the cache to its size from the least recently requested end.
        void ManualUpdate(float deltaTime);
        void Dispose();

        int Count() const { return static_cast<int>(clips_.size()); }
        // None when not cached.
        Clip* Find(std::string_view name) const;
        const std::string& RootPath() const { return rootPath_; }
        int CacheSize() const { return cacheSize_; }
        // Names from the most recently requested.
        void RankedNames(std::vector<std::string>& out) const;

    private:
        struct NameHash {
            using is_transparent = void;
            std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
        };
        std::list<Clip*>::iterator Erase(Clip* clip);

        std::unordered_map<std::string, std::shared_ptr<Clip>, NameHash, std::equal_to<>> clips_;
        std::list<Clip*> rankedClips_;
        int cacheSize_;
        std::string rootPath_;
    };

    // One audio source on a child object, and the state of what it plays.
    class Channel {
    public:
        Channel(const std::string& name, Transform* parent);
        Channel(Channel&&) noexcept = default;
        Channel& operator=(Channel&&) noexcept = default;

        bool Playing() const { return playing_; }
        const std::shared_ptr<Clip>& GetClip() const { return clip_; }
        float BaseVolume() const { return baseVolume_; }
        float Volume() const { return volume_; }
        TimePoint EstimatedEndTime() const { return estimatedEndTime_; }
        bool Busy() const { return playRequested_ || playing_; }
        // "" when no clip is held.
        std::string_view ClipName() const;
        bool Looping() const;
        bool PlayRequested() const { return playRequested_; }
        bool ActuallyStarted() const { return actuallyStarted_; }
        float Delay() const { return delay_; }
        float FadeSpeed() const { return fadeSpeed_; }
        float FadedVolume() const { return fadedVolume_; }
        bool Paused() const { return paused_; }
        AudioSource* Source() const;
        GameObject* Object() const;

        void RequestPlay(std::shared_ptr<Clip> clip, float baseVolume, float volumeModifier, bool loop,
                         float pitch, float delay, float fadeDuration, bool startWithPaused, float silenceDb);
        void ManualUpdate(float deltaTime, float volumeModifier, float silenceDb);
        void UpdateVolume(float volumeModifier);
        void TryPlay(float deltaTime);
        // Fades out over fadeDuration seconds; 0 stops at the next update.
        void Stop(float fadeDuration, float silenceDb);
        void StopImmediately();
        // A direct level, applied at the next update (ends any fade).
        void SetFadedVolume(float volumeDb);
        void SetPitch(float pitch);
        void EndPause() { paused_ = false; }
        void Dispose();

    private:
        void ApplyFade(float deltaTime, float silenceDb);

        Ref<GameObject> object_;
        Ref<AudioSource> source_;
        std::shared_ptr<Clip> clip_;
        bool playing_ = false;
        float baseVolume_ = 0.0f;
        float volume_ = 0.0f;
        TimePoint estimatedEndTime_ = TimePoint::max();
        bool playRequested_ = false;
        bool actuallyStarted_ = false;
        float delay_ = 0.0f;
        float fadeSpeed_ = 0.0f;
        float fadedVolume_ = 0.0f;
        bool paused_ = false;
    };

    SoundManager() = default;
    ~SoundManager() override;

    // The live manager; none before one is created and after it is destroyed.
    static SoundManager* Instance() { return instance_; }

    // Tuning fields: seChannelCount, masterVolume, bgmVolume, seVolume, muted, assetRootPath, silenceDb,
    // clipCacheSize, autoUpdate.
    void Configure(FieldReader& fields) override;
    // Creates the channels and the cache and becomes the instance.
    void OnCreated() override;
    void OnDestroy() override;
    // The engine's per-frame call: updates with the unscaled frame time unless autoUpdate is off.
    void Update();

    int PlaySe(std::string_view name, float volume = 0.0f, bool loop = false, bool stopSame = true,
               float pitch = 1.0f, float delay = 0.0f, bool useNativeAudio = false);
    void SetSeVolume(int channelIndex, float volumeDb);
    void SetSePitch(int channelIndex, float pitch);
    void StopSe(int channelIndex, float fadeDuration = 0.0f);
    void StopSe(std::string_view name, float fadeDuration = 0.0f);
    void StopAllLoopSe();
    void StopAllSe();
    void StopAll(bool immediately = false);

    void PlayBgm(std::string_view name, float volume = 0.0f, bool loop = true, float fadeOutDuration = 0.5f,
                 float fadeInDuration = 0.0f, float overlapDuration = 0.0f, bool ignoreSame = true);
    void ReserveBgm(std::string_view name, float volume = 0.0f, bool loop = true, float fadeInDuration = 0.0f,
                    bool ignoreSame = true);
    void StopBgm(float fadeDuration = 0.5f);

    void Preload(const std::vector<std::string>& names, bool useNativeAudio = false);
    void Preload(std::string_view name, bool useNativeAudio = false);
    void UnloadUnused();
    bool IsClipLoading(std::string_view name) const;
    bool IsAnyClipLoading(const std::vector<std::string>& names) const;

    void ManualUpdate(float deltaTime);
    void Dispose();

    static float ToDecibel(float value);
    static float FromDecibel(float decibel);

    bool Muted() const { return muted; }
    void SetMuted(bool value) { muted = value; }
    float MasterVolume() const { return masterVolume; }
    void SetMasterVolume(float volumeDb) { masterVolume = volumeDb; }
    // The sound-effect and music levels in dB, added to the master level.
    float SeVolume() const { return seVolume; }
    void SetSeVolume(float volumeDb) { seVolume = volumeDb; }
    float BgmVolume() const { return bgmVolume; }
    void SetBgmVolume(float volumeDb) { bgmVolume = volumeDb; }
    bool BgmPlaying() const;
    bool BgmLooping() const;
    // The current music's clip name; "" when none.
    std::string_view BgmName() const;

    int SeChannelCount() const { return static_cast<int>(seChannels.size()); }
    // None for an index out of range.
    const Channel* SeChannel(int index) const;
    const Channel* BgmChannel(int index) const;
    // None before creation and after disposal.
    ClipManager* GetClipManager() const { return clipManager.get(); }
    int NextBgmChannelIndex() const { return nextBgmChannelIndex; }
    bool BgmReserved() const { return bgmReserved; }
    float SilenceDb() const { return silenceDb; }
    bool AutoUpdate() const { return autoUpdate; }

private:
    bool ValidSeIndex(int index) const { return index >= 0 && index < static_cast<int>(seChannels.size()); }
    bool BelowSilence(float groupVolume, float volume) const;
    // The music steps shared by PlayBgm, ReserveBgm and StopBgm, without the muted and silence checks.
    void StartBgm(std::string_view name, float volume, bool loop, float fadeOutDuration, float fadeInDuration,
                  float overlapDuration, bool ignoreSame);
    // The channel a new effect goes to (stopping a same-name channel on the way), or none.
    int ChooseSeChannel(std::string_view name, bool stopSame);
    Channel& CurrentBgmChannel() { return bgmChannels[1 - nextBgmChannelIndex]; }
    const Channel& CurrentBgmChannel() const { return bgmChannels[1 - nextBgmChannelIndex]; }

    static inline SoundManager* instance_ = nullptr;

    int seChannelCount = 4;
    float masterVolume = 0.0f;
    float bgmVolume = 0.0f;
    float seVolume = 0.0f;
    bool muted = false;
    std::string assetRootPath;
    float silenceDb = -80.0f;
    int clipCacheSize = 32;
    bool autoUpdate = true;
    std::vector<Channel> seChannels;
    std::vector<Channel> bgmChannels;
    int nextBgmChannelIndex = 0;
    std::unique_ptr<ClipManager> clipManager;
    bool bgmReserved = false;
};

}  // namespace Oxnar
