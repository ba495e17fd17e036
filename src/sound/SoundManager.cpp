/*
 * Mixes the game's sound on channels that are created once and then reused. A request checks the
 * mute flag and the decibel sum, picks a channel, gets a clip from the cache and hands both to the
 * channel, which may start at once or wait for its delay or its load. Starts still pending, fades,
 * end detection and cache trimming advance only in ManualUpdate, so it has to run regularly.
 * OnCreated must come before any playback: without channels and a cache, requests do nothing.
 * Music alternates between two channels, and nextBgmChannelIndex tells which one takes the next
 * piece.
 */
#include "sound/SoundManager.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/ComponentRegistry.h"
#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/audio/AudioSource.h"
#include "sound/SoundComponents.h"

namespace Oxnar {

namespace {
// OpenAL Soft mixes at most 256 sources; more channels than that could never all sound.
constexpr int kMaxSeChannels = 256;

// Keeps odd durations out of the channels: an infinite delay would hold a request forever, and
// infinity minus infinity gives NaN.
float Finite(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}
}  // namespace

// The comparison matters when a second manager has already taken over: destroying the older one
// must not clear the newer one's registration.
SoundManager::~SoundManager() {
    if (instance_ == this)
        instance_ = nullptr;
}

// Channel count and cache size are read into locals first, so a rejected value is logged and the
// previous one stays in force. Both are used only in OnCreated; a later change does not resize a
// running manager.
void SoundManager::Configure(FieldReader& fields) {
    int channels = seChannelCount;
    fields.Read("seChannelCount", channels);
    if (channels < 0 || channels > kMaxSeChannels) {
        Log::Errorf("{}: seChannelCount must be between 0 and {}, not {}", fields.source(), kMaxSeChannels,
                    channels);
    } else {
        seChannelCount = channels;
    }
    int cacheSize = clipCacheSize;
    fields.Read("clipCacheSize", cacheSize);
    if (cacheSize < 0) {
        Log::Errorf("{}: clipCacheSize must not be negative, not {}", fields.source(), cacheSize);
    } else {
        clipCacheSize = cacheSize;
    }
    fields.Read("masterVolume", masterVolume);
    fields.Read("bgmVolume", bgmVolume);
    fields.Read("seVolume", seVolume);
    fields.Read("muted", muted);
    fields.Read("assetRootPath", assetRootPath);
    fields.Read("silenceDb", silenceDb);
    fields.Read("autoUpdate", autoUpdate);
}

// Disposing first makes a repeated call start from an empty state instead of adding channels to
// the old ones. The cast of seChannelCount relies on Configure refusing negative counts.
void SoundManager::OnCreated() {
    Dispose();
    Transform* parent = gameObject() ? transform() : nullptr;
    bgmChannels.reserve(2);
    for (int i = 0; i < 2; ++i)
        bgmChannels.emplace_back("BgmChannel" + std::to_string(i), parent);
    seChannels.reserve(static_cast<std::size_t>(seChannelCount));
    for (int i = 0; i < seChannelCount; ++i)
        seChannels.emplace_back("SeChannel" + std::to_string(i), parent);
    nextBgmChannelIndex = 0;
    bgmReserved = false;
    clipManager = std::make_unique<ClipManager>(assetRootPath, clipCacheSize);
    instance_ = this;
}

void SoundManager::OnDestroy() {
    Dispose();
    if (instance_ == this)
        instance_ = nullptr;
}

void SoundManager::Update() {
    if (autoUpdate)
        ManualUpdate(Time::unscaledDeltaTime());
}

// Levels in dB add up: master -20, group -30 and sound -30 give -80, which at a floor of -80 is
// already silence.
bool SoundManager::BelowSilence(float groupVolume, float volume) const {
    // Written so that a level that is not a number counts as silence too.
    return !(masterVolume + groupVolume + volume > silenceDb);
}

// Preference order: a busy channel with the same name (if stopSame), then the first idle one, then
// the busy one expected to end first. The loop cannot stop at an idle channel because a later one
// may still hold the same name.
int SoundManager::ChooseSeChannel(std::string_view name, bool stopSame) {
    int idle = InvalidChannelIndex;
    int earliest = InvalidChannelIndex;
    TimePoint earliestEnd = TimePoint::max();
    for (int i = 0; i < static_cast<int>(seChannels.size()); ++i) {
        Channel& channel = seChannels[i];
        if (!channel.Busy()) {
            if (idle == InvalidChannelIndex)
                idle = i;
            continue;
        }
        if (stopSame && channel.ClipName() == name) {
            channel.StopImmediately();
            return i;
        }
        // Looping sounds have the end time TimePoint::max(), which is never below the starting
        // value, so they are not stolen. If every channel loops, the result is
        // InvalidChannelIndex.
        if (channel.EstimatedEndTime() < earliestEnd) {
            earliestEnd = channel.EstimatedEndTime();
            earliest = i;
        }
    }
    return idle != InvalidChannelIndex ? idle : earliest;
}

int SoundManager::PlaySe(std::string_view name, float volume, bool loop, bool stopSame, float pitch,
                         float delay, bool useNativeAudio) {
    // Checked before a channel is chosen, because choosing may already stop a sound of the same
    // name.
    if (muted || !clipManager || BelowSilence(seVolume, volume))
        return InvalidChannelIndex;
    // Chosen before the clip is requested, so a request that finds no channel starts no load.
    const int index = ChooseSeChannel(name, stopSame);
    if (index == InvalidChannelIndex)
        return InvalidChannelIndex;
    std::shared_ptr<Clip> clip = clipManager->Load(name, useNativeAudio);
    seChannels[index].RequestPlay(std::move(clip), volume, seVolume + masterVolume, loop, pitch,
                                  Finite(delay, 0.0f), 0.0f, false, silenceDb);
    return index;
}

// The level excludes the group and master levels, which are added at each update. An index names a
// channel, not a sound: once the channel is reused, the call acts on the newer sound.
void SoundManager::SetSeVolume(int channelIndex, float volumeDb) {
    if (!ValidSeIndex(channelIndex) || std::isnan(volumeDb))
        return;
    seChannels[channelIndex].SetFadedVolume(volumeDb);
}

void SoundManager::SetSePitch(int channelIndex, float pitch) {
    if (!ValidSeIndex(channelIndex))
        return;
    seChannels[channelIndex].SetPitch(pitch);
}

void SoundManager::StopSe(int channelIndex, float fadeDuration) {
    if (!ValidSeIndex(channelIndex))
        return;
    seChannels[channelIndex].Stop(fadeDuration, silenceDb);
}

void SoundManager::StopSe(std::string_view name, float fadeDuration) {
    for (Channel& channel : seChannels) {
        // The clip check keeps an empty name from matching idle channels, whose ClipName is empty
        // too.
        if (channel.GetClip() && channel.ClipName() == name)
            channel.Stop(fadeDuration, silenceDb);
    }
}

void SoundManager::StopAllLoopSe() {
    for (Channel& channel : seChannels) {
        // The loop flag is set when the request is made, so looping effects still waiting for
        // their delay or load are stopped as well.
        if (channel.Looping())
            channel.StopImmediately();
    }
}

void SoundManager::StopAllSe() {
    for (Channel& channel : seChannels)
        channel.StopImmediately();
}

void SoundManager::StopAll(bool immediately) {
    // Even a fade of 0 ends the music only at the next update, while the effects stop within this
    // call.
    StopBgm(immediately ? 0.0f : 0.5f);
    StopAllSe();
}

void SoundManager::PlayBgm(std::string_view name, float volume, bool loop, float fadeOutDuration,
                           float fadeInDuration, float overlapDuration, bool ignoreSame) {
    if (muted || BelowSilence(bgmVolume, volume))
        return;
    StartBgm(name, volume, loop, fadeOutDuration, fadeInDuration, overlapDuration, ignoreSame);
}

void SoundManager::StartBgm(std::string_view name, float volume, bool loop, float fadeOutDuration,
                            float fadeInDuration, float overlapDuration, bool ignoreSame) {
    if (bgmChannels.size() != 2)
        return;
    Channel& current = CurrentBgmChannel();
    if (ignoreSame && current.GetClip() && current.ClipName() == name)
        return;
    // The current music is left alone here; the new piece is handed over paused and ManualUpdate
    // releases it.
    if (overlapDuration == OverlapDurationUntilEnd) {
        bgmReserved = true;
        overlapDuration = 0.0f;
        fadeOutDuration = 0.0f;
    } else {
        if (bgmReserved) {
            // Music was waiting for the previous one to end: that previous music goes as well.
            bgmChannels[nextBgmChannelIndex].Stop(fadeOutDuration, silenceDb);
        }
        bgmReserved = false;
        if (current.Busy()) {
            current.Stop(fadeOutDuration, silenceDb);
        } else {
            // With nothing to fade out, the new music need not wait. A negative overlap is kept,
            // because it asks for a pause before the start.
            fadeOutDuration = 0.0f;
            if (overlapDuration > 0.0f)
                overlapDuration = 0.0f;
        }
    }
    // An empty name is how StopBgm uses this method: the steps above stop the music and nothing
    // new is requested.
    if (!name.empty() && clipManager) {
        std::shared_ptr<Clip> clip = clipManager->Load(name, false);
        // The delay is the fade-out less the overlap: 0.5 s and 0.2 s start the new music after
        // 0.3 s, while an overlap of -1 s gives 1.5 s, one second after the fade ends.
        bgmChannels[nextBgmChannelIndex].RequestPlay(std::move(clip), volume, bgmVolume + masterVolume, loop,
                                                     1.0f, Finite(fadeOutDuration - overlapDuration, 0.0f),
                                                     Finite(fadeInDuration, 0.0f), bgmReserved, silenceDb);
    }
    nextBgmChannelIndex = 1 - nextBgmChannelIndex;
}

void SoundManager::ReserveBgm(std::string_view name, float volume, bool loop, float fadeInDuration,
                              bool ignoreSame) {
    if (muted || BelowSilence(bgmVolume, volume))
        return;
    PlayBgm(name, volume, loop, 0.0f, fadeInDuration, OverlapDurationUntilEnd, ignoreSame);
}

void SoundManager::StopBgm(float fadeDuration) {
    // Stopping is not a new sound: it works while muted too.
    StartBgm({}, 0.0f, false, fadeDuration, 0.0f, 0.0f, false);
}

void SoundManager::Preload(const std::vector<std::string>& names, bool useNativeAudio) {
    for (const std::string& name : names)
        Preload(name, useNativeAudio);
}

// Load takes no reference, so a preloaded clip that no channel plays can be evicted again once its
// load has finished.
void SoundManager::Preload(std::string_view name, bool useNativeAudio) {
    if (clipManager)
        clipManager->Load(name, useNativeAudio);
}

void SoundManager::UnloadUnused() {
    if (clipManager)
        clipManager->UnloadUnused();
}

bool SoundManager::IsClipLoading(std::string_view name) const {
    return clipManager && clipManager->IsLoading(name);
}

bool SoundManager::IsAnyClipLoading(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
        if (IsClipLoading(name))
            return true;
    }
    return false;
}

void SoundManager::ManualUpdate(float deltaTime) {
    if (!clipManager)
        return;
    if (!std::isfinite(deltaTime) || deltaTime < 0.0f)
        deltaTime = 0.0f;
    // The cache goes first so that a load completing now can start its sound in this same update.
    // Clips the channels release below can be trimmed at the next update at the earliest.
    clipManager->ManualUpdate(deltaTime);
    for (Channel& channel : seChannels)
        channel.ManualUpdate(deltaTime, masterVolume + seVolume, silenceDb);
    for (Channel& channel : bgmChannels)
        channel.ManualUpdate(deltaTime, masterVolume + bgmVolume, silenceDb);
    // While music is reserved, the next index points at the previous piece. Once that channel is
    // idle the waiting one is released, and it starts at the following update because the channels
    // have already been updated here.
    if (bgmReserved && bgmChannels.size() == 2 && !bgmChannels[nextBgmChannelIndex].Busy()) {
        bgmChannels[1 - nextBgmChannelIndex].EndPause();
        bgmReserved = false;
    }
}

// Channels go first, since each gives its clip reference back. The emptied vectors then make index
// checks fail and music calls return early.
void SoundManager::Dispose() {
    for (Channel& channel : bgmChannels)
        channel.Dispose();
    for (Channel& channel : seChannels)
        channel.Dispose();
    bgmChannels.clear();
    seChannels.clear();
    if (clipManager) {
        clipManager->Dispose();
        clipManager.reset();
    }
}

// A factor of 1 gives 0 dB and 0.1 gives -20 dB. Zero, negative and NaN input give the lowest
// finite float, which FromDecibel turns back into 0.
float SoundManager::ToDecibel(float value) {
    return value > 0.0f ? 20.0f * std::log10(value) : -std::numeric_limits<float>::max();
}

float SoundManager::FromDecibel(float decibel) {
    return std::pow(10.0f, decibel / 20.0f);
}

// Counts music that is still fading out, but not a piece waiting for its turn, which has not
// started playing.
bool SoundManager::BgmPlaying() const {
    for (const Channel& channel : bgmChannels) {
        if (channel.Playing())
            return true;
    }
    return false;
}

bool SoundManager::BgmLooping() const {
    if (bgmChannels.size() != 2)
        return false;
    const Channel& current = CurrentBgmChannel();
    return current.Playing() && current.Looping();
}

// The view points into the clip's own name; copy it if it must outlast the channel's hold on the
// clip.
std::string_view SoundManager::BgmName() const {
    return bgmChannels.size() == 2 ? CurrentBgmChannel().ClipName() : std::string_view();
}

// The pointer leads into the vector and is invalid after Dispose or another OnCreated.
const SoundManager::Channel* SoundManager::SeChannel(int index) const {
    return ValidSeIndex(index) ? &seChannels[index] : nullptr;
}

const SoundManager::Channel* SoundManager::BgmChannel(int index) const {
    return (index >= 0 && index < static_cast<int>(bgmChannels.size())) ? &bgmChannels[index] : nullptr;
}

}  // namespace Oxnar

void RegisterSoundComponents() {
    ComponentRegistry::Register<Oxnar::SoundManager>("SoundManager");
}
