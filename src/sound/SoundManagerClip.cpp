// The clip cache of the sound manager: entries loading, loaded or failed, ranked by last request.
#include <utility>

#include "platform/Log.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioClipLoader.h"
#include "sound/SoundManager.h"

namespace Oxnar {

namespace {
// Lets root and name be joined directly: "a" becomes "a/", while an empty root stays empty and the
// name alone is the path.
std::string WithSlash(std::string root) {
    if (!root.empty() && root.back() != '/')
        root += '/';
    return root;
}
}  // namespace

SoundManager::Clip::Clip(std::string name, bool useNativeAudio, std::shared_ptr<AudioClipRequest> request)
    : name_(std::move(name)), useNativeAudio_(useNativeAudio), loadRequest_(std::move(request)) {}

SoundManager::Clip::~Clip() = default;

float SoundManager::Clip::Length() const {
    return asset_ ? asset_->length() : 0.0f;
}

// Stops at zero, so a surplus release cannot make the count negative and cancel out a later Refer.
void SoundManager::Clip::Release() {
    if (referenceCount_ > 0)
        --referenceCount_;
}

// An entry leaves the loading state once, by gaining either an asset or an error text, and later
// calls return at the first test. That is why a failure is logged a single time.
void SoundManager::Clip::ManualUpdate(float deltaTime) {
    (void)deltaTime;
    if (!Loading())
        return;
    if (loadRequest_ && !loadRequest_->IsDone())
        return;
    using Status = AudioClipRequest::Status;
    // An entry without a request counts as missing. The branches that read loadRequest_ below need
    // a status that only a real request can give.
    const Status status = loadRequest_ ? loadRequest_->status() : Status::Missing;
    if (status == Status::Loaded && loadRequest_->clip()) {
        asset_ = loadRequest_->clip();
        return;
    }
    if (status == Status::NotAudio) {
        exception_ = "asset is not an audio clip name=" + name_ + " type=" + loadRequest_->assetType();
    } else {
        // Also covers a request that reports success but has no clip. The text must not be empty,
        // since Failed and Loading are both derived from it.
        exception_ = "can't load asset name=" + name_;
    }
    Log::Error(exception_);
    if (status == Status::DecodeFailed) {
        Log::Warningf("Audio: {}: {}", loadRequest_->path(), loadRequest_->error());
    }
}

void SoundManager::Clip::Dispose() {
    asset_.reset();
    loadRequest_.reset();
}

SoundManager::ClipManager::ClipManager(std::string rootPath, int cacheSize)
    : cacheSize_(cacheSize), rootPath_(WithSlash(std::move(rootPath))) {}

SoundManager::ClipManager::~ClipManager() {
    Dispose();
}

std::shared_ptr<SoundManager::Clip> SoundManager::ClipManager::Load(std::string_view name,
                                                                    bool useNativeAudio) {
    if (auto it = clips_.find(name); it != clips_.end()) {
        // Splicing moves the node without invalidating listNode_. A failed entry is returned like
        // any other, so its load is not tried again until the entry has been evicted.
        rankedClips_.splice(rankedClips_.begin(), rankedClips_, it->second->listNode_);
        return it->second;
    }
    std::string key(name);
    auto clip = std::make_shared<Clip>(key, useNativeAudio, AudioClipLoader::LoadAsync(rootPath_ + key));
    // The list holds plain pointers and the map owns the entries. Both must be changed together,
    // with one list node for each map entry.
    rankedClips_.push_front(clip.get());
    clip->listNode_ = rankedClips_.begin();
    clips_.emplace(std::move(key), clip);
    return clip;
}

SoundManager::Clip* SoundManager::ClipManager::Find(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second.get();
}

// The clip must be in the cache. Returns the list position after the removed one so that callers
// can erase while iterating.
std::list<SoundManager::Clip*>::iterator SoundManager::ClipManager::Erase(Clip* clip) {
    auto next = rankedClips_.erase(clip->listNode_);
    auto it = clips_.find(clip->Name());
    std::shared_ptr<Clip> keep = std::move(it->second);  // outlives the map entry until disposed
    clips_.erase(it);
    keep->Dispose();
    return next;
}

void SoundManager::ClipManager::Unload(Clip* clip) {
    if (!clip)
        return;
    auto it = clips_.find(clip->Name());
    // Compares the pointer as well as the name, so an old clip cannot evict a newer entry of the
    // same name. References are not checked here.
    if (it == clips_.end() || it->second.get() != clip)
        return;
    Erase(clip);
}

void SoundManager::ClipManager::TryUnload(std::string_view name) {
    Clip* clip = Find(name);
    if (!clip)
        return;
    clip->Release();
    // An entry still loading stays even without references; later trimming or UnloadUnused can
    // remove it.
    if (!clip->Referenced() && !clip->Loading())
        Erase(clip);
}

void SoundManager::ClipManager::UnloadUnused() {
    for (auto it = rankedClips_.begin(); it != rankedClips_.end();) {
        Clip* clip = *it;
        // Failed entries are not loading, so they go too, and the next Load of that name tries
        // again.
        if (!clip->Referenced() && !clip->Loading()) {
            it = Erase(clip);
        } else {
            ++it;
        }
    }
}

bool SoundManager::ClipManager::IsLoading(std::string_view name) const {
    const Clip* clip = Find(name);
    return clip && clip->Loading();
}

float SoundManager::ClipManager::GetClipLength(std::string_view name) const {
    const Clip* clip = Find(name);
    return clip ? clip->Length() : 0.0f;
}

void SoundManager::ClipManager::ManualUpdate(float deltaTime) {
    for (Clip* clip : rankedClips_)
        clip->ManualUpdate(deltaTime);
    // Trim from the least recently requested end; entries in use or still loading stay.
    auto it = rankedClips_.end();
    // With size 2 and the ranking A, B, C, D where D is in use, D stays, C and B go, and A and D
    // remain. If too many entries are in use or loading, the cache stays above its size.
    while (it != rankedClips_.begin() && Count() > cacheSize_) {
        --it;
        Clip* clip = *it;
        if (!clip->Referenced() && !clip->Loading())
            it = Erase(clip);
    }
}

// Assets and requests are dropped explicitly because a holder of a shared pointer may keep an
// entry alive after the map is cleared.
void SoundManager::ClipManager::Dispose() {
    for (auto& entry : clips_)
        entry.second->Dispose();
    clips_.clear();
    rankedClips_.clear();
}

void SoundManager::ClipManager::RankedNames(std::vector<std::string>& out) const {
    out.clear();
    for (const Clip* clip : rankedClips_)
        out.push_back(clip->Name());
}

}  // namespace Oxnar
