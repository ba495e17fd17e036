#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>

// Frame and game time. The app loop calls AdvanceFrame once per rendered frame; everyone else reads.
class Time {
public:
    // Scaled, clamped seconds of the last frame.
    static float deltaTime() { return deltaTime_; }
    // Real seconds of the last frame, neither scaled nor clamped.
    static float unscaledDeltaTime() { return unscaledDeltaTime_; }
    static float fixedDeltaTime() { return fixedDeltaTime_; }
    static void SetFixedDeltaTime(float seconds);
    static float timeScale() { return timeScale_; }
    // Negative and non-finite scales are treated as 0 (time stands still).
    static void SetTimeScale(float scale);
    static int frameCount() { return frameCount_; }
    // Scaled game seconds since start (the sum of deltaTime).
    static double time() { return time_; }
    // Real seconds since start as the frames saw them (the sum of unscaledDeltaTime).
    static double unscaledTime() { return unscaledTime_; }
    // Wall-clock seconds since the process started, read now.
    static double realtimeSinceStartup();
    static int targetFrameRate() { return targetFrameRate_; }
    // The app loop paces frames to this; 0 or less means as fast as possible.
    static void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    static float maximumDeltaTime() { return maximumDeltaTime_; }
    static void SetMaximumDeltaTime(float seconds);

    // One frame of unscaledDt real seconds: deltaTime = min(unscaledDt, maximumDeltaTime) * timeScale.
    // Negative or non-finite durations count as 0.
    static void AdvanceFrame(float unscaledDt);
    // Back to the start-up state (for tests and a restarted loop).
    static void Reset();

private:
    static inline float deltaTime_ = 0.0f;
    static inline float unscaledDeltaTime_ = 0.0f;
    static inline float fixedDeltaTime_ = 0.02f;
    static inline float timeScale_ = 1.0f;
    static inline int frameCount_ = 0;
    static inline double time_ = 0.0;
    static inline double unscaledTime_ = 0.0;
    static inline int targetFrameRate_ = -1;
    static inline float maximumDeltaTime_ = 1.0f / 3.0f;
};

// Wall-clock time.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static TimePoint UtcNow() { return std::chrono::system_clock::now(); }
    // Broken-down local and universal time of now.
    static std::tm LocalNow();
    static std::tm UniversalNow();
    static std::int64_t UnixSeconds();
    static double UnixSecondsPrecise();
    // Seconds from a to b (negative when b is earlier).
    static double SecondsBetween(TimePoint a, TimePoint b);
    // Local time as "YYYYMMDD-HHMMSS", for file names.
    static std::string Timestamp();
};

// Uniform random numbers from one seedable Mersenne Twister: the same seed gives the same sequence. Until
// Seed is called the sequence starts from an unpredictable seed, so separate installs draw differently.
class Random {
public:
    static void Seed(std::uint32_t seed);
    // A seed from the system's entropy, different on every call and every install.
    static std::uint32_t EntropySeed();
    // In [0, 1], both ends included.
    static float Value();
    // In [min, max]; the bounds may come in either order.
    static float Range(float min, float max);
    // In [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);

private:
    static std::mt19937& Engine();
};

// The window's drawable size and density; set by the app loop.
class Screen {
public:
    static int width() { return width_; }
    static int height() { return height_; }
    static float dpi() { return dpi_; }
    static void Set(int width, int height, float dpi);

private:
    static inline int width_ = 540;
    static inline int height_ = 960;
    static inline float dpi_ = 160.0f;
};

class Application {
public:
    static std::string version();
    // The engine's version: the versions of the libraries the platform layer runs on, e.g.
    // "SDL 2.26.5, Bullet 3.24".
    static std::string engineVersion();
    static std::string productName() { return "Strokeblade"; }
    // The folder for preferences and saved files, created on first use: $XDG_DATA_HOME/strokeblade, else
    // ~/.local/share/strokeblade, unless set (--data DIR, tests).
    static std::string persistentDataPath();
    static void SetPersistentDataPath(std::string path);
    // Whether the network is reachable; set by the platform layer (the desktop build assumes it is).
    static bool internetReachable() { return internetReachable_; }
    static void SetInternetReachable(bool reachable) { internetReachable_ = reachable; }

private:
    static std::string DefaultDataPath();
    static inline std::string dataPath_;
    static inline bool dataPathReady_ = false;
    static inline bool internetReachable_ = true;
};
