/*
 * Keeps the frame clock and supplies wall-clock time, random numbers, screen size and the data
 * folder. The state is static and shared by the whole program: the app loop feeds AdvanceFrame and
 * Screen::Set, and other code reads the results. Setters replace or ignore unusable values, so
 * readers need not check for them.
 */
#include "platform/Time.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "platform/Log.h"

#ifndef STROKEBLADE_VERSION
#define STROKEBLADE_VERSION "0.0.0"
#endif

namespace {

// Taken during static initialisation from the steady clock, so changes to the system time don't
// affect realtimeSinceStartup.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

float FiniteNonNegative(float v) {
    return std::isfinite(v) && v > 0.0f ? v : 0.0f;
}

}  // namespace

double Time::realtimeSinceStartup() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - kProcessStart).count();
}

// An unusable value leaves the previous step in force, unlike SetTimeScale, which turns it into 0.
void Time::SetFixedDeltaTime(float seconds) {
    if (std::isfinite(seconds) && seconds > 0.0f)
        fixedDeltaTime_ = seconds;
}

void Time::SetTimeScale(float scale) {
    timeScale_ = FiniteNonNegative(scale);
}

void Time::SetMaximumDeltaTime(float seconds) {
    if (std::isfinite(seconds) && seconds > 0.0f)
        maximumDeltaTime_ = seconds;
}

// With 0.5 s unscaled, the default maximum of 1/3 and a scale of 0.5, deltaTime is about 0.167;
// time_ grows by that and unscaledTime_ by the full 0.5.
void Time::AdvanceFrame(float unscaledDt) {
    unscaledDeltaTime_ = FiniteNonNegative(unscaledDt);
    deltaTime_ = std::min(unscaledDeltaTime_, maximumDeltaTime_) * timeScale_;
    time_ += deltaTime_;
    unscaledTime_ += unscaledDeltaTime_;
    ++frameCount_;
}

// Repeats the initial values from the header, so a changed default has to be changed in both
// places.
void Time::Reset() {
    deltaTime_ = 0.0f;
    unscaledDeltaTime_ = 0.0f;
    fixedDeltaTime_ = 0.02f;
    timeScale_ = 1.0f;
    frameCount_ = 0;
    time_ = 0.0;
    unscaledTime_ = 0.0;
    targetFrameRate_ = -1;
    maximumDeltaTime_ = 1.0f / 3.0f;
}

std::tm Clock::LocalNow() {
    std::time_t now = std::chrono::system_clock::to_time_t(UtcNow());
    std::tm out{};
    localtime_r(&now, &out);
    return out;
}

std::tm Clock::UniversalNow() {
    std::time_t now = std::chrono::system_clock::to_time_t(UtcNow());
    std::tm out{};
    gmtime_r(&now, &out);
    return out;
}

std::int64_t Clock::UnixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(UtcNow().time_since_epoch()).count();
}

double Clock::UnixSecondsPrecise() {
    return std::chrono::duration<double>(UtcNow().time_since_epoch()).count();
}

double Clock::SecondsBetween(TimePoint a, TimePoint b) {
    return std::chrono::duration<double>(b - a).count();
}

std::string Clock::Timestamp() {
    std::tm t = LocalNow();
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets. The zero padding makes names
    // sort by local time.
    return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                       t.tm_hour, t.tm_min, t.tm_sec);
}

std::mt19937& Random::Engine() {
    // Each run draws differently until Seed is called (a --seed option, tests, simulations).
    static std::mt19937 engine(std::random_device{}());
    return engine;
}

std::uint32_t Random::EntropySeed() {
    return std::random_device{}();
}

void Random::Seed(std::uint32_t seed) {
    Engine().seed(seed);
}

float Random::Value() {
    // 24 random bits over 2^24 - 1 steps: every float in the result is equally likely and 1 is reachable.
    const std::uint32_t bits = Engine()() >> 8;
    return static_cast<float>(bits) / 16777215.0f;
}

float Random::Range(float min, float max) {
    return min + (max - min) * Value();
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive)
        return minInclusive;
    // Widened to 64 bits first, because the distance between two ints can exceed the int range.
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely when span does not divide 2^32.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    std::uint64_t draw;
    do {
        draw = Engine()();
    } while (draw >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(draw % span));
}

void Screen::Set(int width, int height, float dpi) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    dpi_ = std::isfinite(dpi) && dpi > 0.0f ? dpi : 160.0f;
}

std::string Application::version() {
    return STROKEBLADE_VERSION;
}

std::string Application::DefaultDataPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A variable that is set but empty counts as unset.
    if (xdg && *xdg)
        return std::string(xdg) + "/strokeblade";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/.local/share/strokeblade";
    return "strokeblade-data";
}

std::string Application::persistentDataPath() {
    if (dataPath_.empty())
        dataPath_ = DefaultDataPath();
    // The folder is created once per path. After a failure the flag stays false, so the next call
    // tries again, and the path is returned either way.
    if (!dataPathReady_) {
        std::error_code ec;
        std::filesystem::create_directories(dataPath_, ec);
        if (ec)
            Log::Errorf("Cannot create the data folder {}: {}", dataPath_, ec.message());
        dataPathReady_ = !ec;
    }
    return dataPath_;
}

void Application::SetPersistentDataPath(std::string path) {
    dataPath_ = std::move(path);
    dataPathReady_ = false;
}
