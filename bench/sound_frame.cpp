// One rendered frame of sound work: SoundManager::ManualUpdate with every channel busy and 32 clips cached,
// plus the two hum controls a level sends each frame. Heap allocations are counted by replacing the global
// operator new in this binary and reported per frame (the steady state must allocate nothing).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioDevice.h"
#include "sound/SoundManager.h"

#include "AllocationCounter.h"

namespace {

using Oxnar::SoundManager;

constexpr int kClipCount = 32;
constexpr float kFrame = 1.0f / 60.0f;

std::string ClipName(int i) {
    return "clip" + std::to_string(i);
}

// 32 short tones in a temporary assets folder, which becomes the resource root.
class BenchClips {
public:
    BenchClips() : previousRoot_(Resources::Root()) {
        root_ =
            std::filesystem::temp_directory_path() / ("strokeblade_bench_sound_" + std::to_string(getpid()));
        std::filesystem::create_directories(root_ / "Sounds");
        for (int i = 0; i < kClipCount; ++i) {
            std::vector<std::int16_t> samples(4000);
            for (std::size_t k = 0; k < samples.size(); ++k) {
                samples[k] =
                    static_cast<std::int16_t>(8000.0 * std::sin(0.05 * (i + 1) * static_cast<double>(k)));
            }
            const std::vector<std::uint8_t> wav = AudioDecoder::EncodeWav16(samples, 8000);
            std::ofstream(root_ / "Sounds" / (ClipName(i) + ".wav"), std::ios::binary)
                .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        }
        Resources::SetRoot(root_.string());
    }
    ~BenchClips() {
        Resources::SetRoot(previousRoot_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

private:
    std::filesystem::path root_;
    std::string previousRoot_;
};

class BenchManager {
public:
    BenchManager() {
        AudioDevice::EnsureOpen();
        object_ = GameObject::Create("SoundManager");
        sm_ = object_->AddComponent<SoundManager>();
        Json fields = {{"assetRootPath", "Sounds"}, {"clipCacheSize", kClipCount}};
        FieldReader reader(fields, object_, "bench");
        sm_->Configure(reader);
        sm_->OnCreated();
    }
    ~BenchManager() {
        GameObject::Destroy(object_);
        SceneManager::FlushDestroyed();
    }
    SoundManager& sm() { return *sm_; }

    void CacheAllClips() {
        for (int i = 0; i < kClipCount; ++i)
            sm_->Preload(ClipName(i));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (AnyLoading() && std::chrono::steady_clock::now() < deadline) {
            sm_->ManualUpdate(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Four looping effects (two of them the hums a level steers) and both music channels in a cross-fade that
    // lasts far longer than any run.
    void MakeEveryChannelBusy() {
        for (int i = 0; i < sm_->SeChannelCount(); ++i)
            sm_->PlaySe(ClipName(i), -6.0f, true, false);
        sm_->PlayBgm(ClipName(10));
        sm_->PlayBgm(ClipName(11), 0.0f, true, 1e9f, 0.0f, 1e9f);
    }
    bool AllBusy() const {
        for (int i = 0; i < sm_->SeChannelCount(); ++i) {
            if (!sm_->SeChannel(i)->Busy())
                return false;
        }
        return sm_->BgmChannel(0)->Busy() && sm_->BgmChannel(1)->Busy();
    }

private:
    bool AnyLoading() const {
        for (int i = 0; i < kClipCount; ++i) {
            if (sm_->IsClipLoading(ClipName(i)))
                return true;
        }
        return false;
    }
    GameObject* object_ = nullptr;
    SoundManager* sm_ = nullptr;
};

void ReportAllocations(benchmark::State& state, long long before) {
    const long long allocations = g_allocations.load() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

// Baseline: the same call with nothing playing and an empty cache.
void BM_SoundFrameIdle(benchmark::State& state) {
    BenchManager bench;
    bench.sm().ManualUpdate(kFrame);
    const long long before = g_allocations.load();
    for (auto _ : state)
        bench.sm().ManualUpdate(kFrame);
    ReportAllocations(state, before);
}
BENCHMARK(BM_SoundFrameIdle);

void BM_SoundFrameAllBusy(benchmark::State& state) {
    BenchClips clips;
    BenchManager bench;
    bench.CacheAllClips();
    bench.MakeEveryChannelBusy();
    bench.sm().ManualUpdate(kFrame);
    if (bench.sm().GetClipManager()->Count() != kClipCount || !bench.AllBusy()) {
        state.SkipWithError("set-up failed: clips not cached or channels not busy");
        return;
    }
    float speed = 0.0f;
    const long long before = g_allocations.load();
    for (auto _ : state) {
        // What a level does with its two hum channels every frame.
        speed = std::fmod(speed + 0.1f, 10.0f);
        bench.sm().SetSePitch(0, 0.75f * speed + 0.5f);
        bench.sm().SetSeVolume(0, 10.0f * std::log10(speed + 1e-3f) - 12.0f);
        bench.sm().SetSePitch(1, 0.5f);
        bench.sm().SetSeVolume(1, -60.0f);
        bench.sm().ManualUpdate(kFrame);
    }
    ReportAllocations(state, before);
    state.counters["busy_at_end"] = bench.AllBusy() ? 1 : 0;
    state.counters["clips_cached"] = bench.sm().GetClipManager()->Count();
}
BENCHMARK(BM_SoundFrameAllBusy);

// For comparison: restarting a cached one-shot on its own channel (what a clash or a hit does), and
// requesting a clip that is not cached, which has to allocate its cache entry and its load.
void BM_PlaySeCachedStopSame(benchmark::State& state) {
    BenchClips clips;
    BenchManager bench;
    bench.CacheAllClips();
    const std::string name = ClipName(3);
    const long long before = g_allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.sm().PlaySe(name, -6.0f));
    ReportAllocations(state, before);
}
BENCHMARK(BM_PlaySeCachedStopSame);

void BM_PlaySeUncached(benchmark::State& state) {
    BenchClips clips;
    BenchManager bench;
    const std::string name = ClipName(5);
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = g_allocations.load();
        benchmark::DoNotOptimize(bench.sm().PlaySe(name));
        allocations += g_allocations.load() - before;
        state.PauseTiming();
        bench.sm().StopAllSe();
        while (bench.sm().IsClipLoading(name))
            bench.sm().ManualUpdate(0.0f);
        bench.sm().UnloadUnused();
        state.ResumeTiming();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PlaySeUncached)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
