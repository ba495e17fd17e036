#include "platform/audio/AudioClipLoader.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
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
    // One read of the whole file where its size is known; byte by byte otherwise (a pipe, say).
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || !in) {
        in.clear();
        in.seekg(0, std::ios::beg);
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return !in.bad();
    }
    out.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(out.data()), size);
    out.resize(static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}

// The last decoding of each file, kept with the bytes it came from: a level played again (every simulated
// run builds its sound manager afresh) decodes nothing, and a file whose bytes changed is decoded anew.
class DecodedFiles {
public:
    // The samples decoded from exactly these bytes of file, if any.
    std::optional<PcmData> Find(const std::string& file, const std::vector<std::uint8_t>& bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = entries_.find(file);
        if (it == entries_.end() || it->second.bytes != bytes)
            return std::nullopt;
        return it->second.pcm;
    }
    void Keep(const std::string& file, const std::vector<std::uint8_t>& bytes, const PcmData& pcm) {
        std::lock_guard<std::mutex> lock(mutex_);
        Entry& e = entries_[file];
        kept_ -= e.bytes.size() + e.pcm.samples.size() * sizeof(std::int16_t);
        const std::size_t size = bytes.size() + pcm.samples.size() * sizeof(std::int16_t);
        if (kept_ + size > kMaxBytes) {
            // A game's sounds fit many times over; past that the oldest decodings are not worth tracking.
            entries_.clear();
            kept_ = 0;
        }
        entries_[file] = Entry{bytes, pcm};
        kept_ += size;
    }

private:
    static constexpr std::size_t kMaxBytes = 64u << 20;
    struct Entry {
        std::vector<std::uint8_t> bytes;
        PcmData pcm;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::size_t kept_ = 0;
};

// Never destroyed: the loader's thread may still be finishing a request while the process exits, and a cache
// torn down by the exit handlers would then be used after it was freed.
DecodedFiles& Decoded() {
    static DecodedFiles& files = *new DecodedFiles;
    return files;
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
    if (std::optional<PcmData> pcm = Decoded().Find(file, bytes)) {
        request.Finish(Status::Loaded, std::move(*pcm), "AudioClip", {});
        return;
    }
    AudioDecoder::Result decoded = AudioDecoder::Decode(bytes);
    if (decoded.ok) {
        Decoded().Keep(file, bytes, decoded.pcm);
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
