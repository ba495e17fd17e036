#include "platform/audio/AudioClipLoader.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Background.h"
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

struct Job {
    std::shared_ptr<AudioClipRequest> request;
    std::string file;
};

// The worker thread, started on first use and joined at exit.
class Worker {
public:
    Worker() {
        if constexpr (Background::kThreads)
            thread_ = std::thread([this] { Loop(); });
    }
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    void Push(Job job) {
        if constexpr (!Background::kThreads) {
            AudioClipLoader::Work(*job.request, job.file);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_)
                return;  // at exit: queued loads are dropped, nobody waits for them
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            AudioClipLoader::Work(*job.request, job.file);
            job = Job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stop_ = false;
    std::thread thread_;
};

Worker& TheWorker() {
    static Worker worker;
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
    TheWorker().Push({request, std::move(*file)});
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
