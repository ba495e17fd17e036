#include "platform/audio/AudioClipLoader.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/JobWorker.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/audio/AudioDecoder.h"

namespace {

// Sound files first; a text resource of the same name is found too, so that it can be reported as the wrong
// kind of asset rather than as missing. Resources refuses (and logs) paths that leave the assets folder.
std::optional<std::string> Resolve(std::string_view path) {
    return Resources::FullPath(path, {".wav", ".ogg", ".json", ".txt", ""});
}

bool ReadBytes(const std::string& file, std::vector<std::uint8_t>& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Clips are read and decoded on one background thread, in request order.
JobWorker& TheWorker() {
    static JobWorker worker;
    return worker;
}

}  // namespace

void AudioClipRequest::Finish(Status status, PcmData pcm, std::string assetType, std::string error) {
    pending_ = status;
    pcm_ = std::move(pcm);
    assetType_ = std::move(assetType);
    error_ = std::move(error);
    workDone_.store(true, std::memory_order_release);
}

bool AudioClipRequest::IsDone() {
    if (status_ != Status::Loading)
        return true;
    if (!workDone_.load(std::memory_order_acquire))
        return false;
    status_ = pending_;
    if (status_ == Status::Loaded)
        clip_ = AudioClip::Create(path_, pcm_);
    pcm_ = PcmData();
    return true;
}

void AudioClipRequest::Wait() {
    while (!workDone_.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    IsDone();
}

void AudioClipLoader::Work(AudioClipRequest& request, const std::string& file) {
    using Status = AudioClipRequest::Status;
    std::vector<std::uint8_t> bytes;
    if (file.empty() || !ReadBytes(file, bytes)) {
        request.Finish(Status::Missing, {}, {}, {});
        return;
    }
    AudioDecoder::Result decoded = AudioDecoder::Decode(bytes);
    if (decoded.ok) {
        request.Finish(Status::Loaded, std::move(decoded.pcm), "AudioClip", {});
    } else if (decoded.isAudio) {
        request.Finish(Status::DecodeFailed, {}, "AudioClip", std::move(decoded.error));
    } else {
        request.Finish(Status::NotAudio, {}, "TextAsset", std::move(decoded.error));
    }
}

std::shared_ptr<AudioClipRequest> AudioClipLoader::LoadAsync(std::string_view path) {
    auto request = std::make_shared<AudioClipRequest>(std::string(path));
    std::optional<std::string> file = Resolve(path);
    if (!file) {
        request->Finish(AudioClipRequest::Status::Missing, {}, {}, {});
        return request;
    }
    TheWorker().Enqueue([request, file = std::move(*file)] { AudioClipLoader::Work(*request, file); });
    return request;
}

std::shared_ptr<AudioClip> AudioClipLoader::Load(std::string_view path) {
    auto request = std::make_shared<AudioClipRequest>(std::string(path));
    std::optional<std::string> file = Resolve(path);
    Work(*request, file.value_or(std::string()));
    request->IsDone();
    switch (request->status()) {
        case AudioClipRequest::Status::Missing:
            Log::Errorf("Audio: clip not found: {}", path);
            break;
        case AudioClipRequest::Status::NotAudio:
            Log::Errorf("Audio: {} is not a sound file", path);
            break;
        case AudioClipRequest::Status::DecodeFailed:
            Log::Errorf("Audio: {} could not be decoded: {}", path, request->error());
            break;
        default:
            break;
    }
    return request->clip();
}
