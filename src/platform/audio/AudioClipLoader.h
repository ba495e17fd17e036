#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/AudioClip.h"

// One asynchronous clip load. The worker thread reads and decodes the file; the main thread polls IsDone()
// each frame, and the first poll that sees the work finished uploads the samples to the audio device (OpenAL
// calls stay on the main thread).
class AudioClipRequest {
public:
    enum class Status { Loading, Loaded, Missing, NotAudio, DecodeFailed };

    explicit AudioClipRequest(std::string path) : path_(std::move(path)) {}
    AudioClipRequest(const AudioClipRequest&) = delete;
    AudioClipRequest& operator=(const AudioClipRequest&) = delete;

    // The resource path below the assets folder.
    const std::string& path() const { return path_; }
    // Main thread. True once loaded or failed.
    bool IsDone();
    // Loading until IsDone() has returned true.
    Status status() const { return status_; }
    // The clip once loaded; none while loading and after a failure.
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // What kind of asset was found when it was not a sound ("TextAsset").
    const std::string& assetType() const { return assetType_; }
    // Why decoding failed.
    const std::string& error() const { return error_; }
    // Blocks until the worker is done with this request, then polls it (tools and tests; the game polls).
    void Wait();

private:
    friend class AudioClipLoader;
    void Finish(Status status, PcmData pcm, std::string assetType, std::string error);

    std::string path_;
    std::atomic<bool> workDone_{false};
    Status pending_ = Status::Loading;  // written by the worker before workDone_
    PcmData pcm_;
    Status status_ = Status::Loading;
    std::shared_ptr<AudioClip> clip_;
    std::string assetType_;
    std::string error_;
};

// Loads sound resources ("Sounds/hit" is <assets>/Sounds/hit.wav, .ogg, or the exact file name) on one worker
// thread, in request order. A file read again with the same bytes is not decoded again.
class AudioClipLoader {
public:
    static std::shared_ptr<AudioClipRequest> LoadAsync(std::string_view path);
    // Loads and uploads at once on the calling thread; none when missing or not a sound (logged).
    static std::shared_ptr<AudioClip> Load(std::string_view path);

    // Reads and decodes one request's file on the calling thread (the worker's job).
    static void Work(AudioClipRequest& request, const std::string& file);
};
