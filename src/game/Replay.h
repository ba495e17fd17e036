#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/PointerTrack.h"
#include "platform/Vec2.h"

class Main;

// One played level, small enough to keep and share: which level with which equipment in which window, and
// every frame's time and pointer from the level's first frame to its end. Played back headless or in the
// window, it gives the same duel.
struct Replay {
    struct Frame {
        float dt = 0.0f;
        bool down = false;
        Vec2 position{};
    };

    int version = 1;
    int levelIndex = 0;
    std::string swordName;
    std::string bladeMaterialName;
    int width = 540;
    int height = 960;
    unsigned seed = 1;
    // Game time the fixed-step clock had left over when the level began.
    float accumulator = 0.0f;
    std::string outcome;
    std::vector<Frame> frames;

    std::string ToJson() const;
    // None, with error set, when the text is not a replay of this version or a value is out of range.
    static std::optional<Replay> Parse(std::string_view text, std::string& error);
    static std::optional<Replay> LoadFile(const std::string& path, std::string& error);
    bool SaveFile(const std::string& path, std::string& error) const;
};

// Records every level played into a folder, one replay file per level; with no folder the last level's
// replay is only kept. The window size recorded is the screen's when the level starts.
class ReplayRecorder {
public:
    ReplayRecorder(std::string folder, unsigned seed, int width, int height)
        : folder_(std::move(folder)), seed_(seed), width_(width), height_(height) {}

    // At the start of each frame, before its fixed steps (App's frame observer).
    void OnFrame(const Main& main, float accumulator, float dt, bool pointerDown, Vec2 position);
    // When the level ends; writes its file. Returns the path written, or "" (when there is no folder, or
    // logged when it could not be written).
    std::string OnLevelFinished(const Main& main);
    // Whether a level has finished since recording began, and its replay.
    bool hasLast() const { return hasLast_; }
    const Replay& last() const { return current_; }

private:
    std::string folder_;
    unsigned seed_;
    int width_;
    int height_;
    bool recording_ = false;
    bool hasLast_ = false;
    int written_ = 0;
    int levelsSeen_ = -1;
    Replay current_;
};

// Feeds a replay's frames to the app loop: frame by frame as recorded, or, at a frame rate of its own, the
// recorded pointer read at each new frame's moment (the same strokes drawn by other frames).
class ReplayPlayer {
public:
    explicit ReplayPlayer(Replay replay) : replay_(std::move(replay)) {}
    const Replay& replay() const { return replay_; }
    // At the start of each frame: finds the level's first frame, the first to begin with the level drawing
    // (where the recorder began), however many frames loading took here. True on that frame. Until it is
    // called, the run's first frame is the level's.
    bool Begin(const Main* main, int frame);
    // Plays at frames of 1 / hz seconds instead of the recorded frame times.
    void SetFrameRate(double hz);
    // Pointer and frame time for a frame of the run: the recorded ones from the level's first frame on;
    // before it the pointer is up and frames have a nominal length (1 / hz with a frame rate set).
    void Pointer(int frame, bool& down, Vec2& position);
    float FrameTime(int frame) const;
    // Writes the level index and equipment into the preference store, so the run starts on that level.
    void PrepareStore() const;

    // The recorded frames as a pointer track: each frame's pointer from its start, up at the end.
    static PointerTrack Track(const Replay& replay);

private:
    int LevelFrame(int frame) const { return levelStart_ < 0 ? -1 : frame - levelStart_; }

    Replay replay_;
    int levelStart_ = 0;
    bool seeking_ = true;
    float frameTime_ = 0.0f;  // 0: the recorded frame times
    PointerTrack track_;
};
