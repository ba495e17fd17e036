/*
 * Records the frames of a level, stores them as JSON and feeds them back to the game loop.
 * ReplayRecorder starts a fresh Replay when a new level is first seen drawing, adds a frame per
 * call and closes it when the level ends. Parse checks types and ranges before loaded text becomes
 * a Replay. ReplayPlayer uses Begin to line up the run's frame numbers with the level, then
 * answers the recorded frames one by one or, after SetFrameRate, a track built from them.
 */
#include "game/Replay.h"

#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "game/LevelSimulator.h"
#include "game/Main.h"
#include "game/SaveData.h"
#include "platform/AtomicFile.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Time.h"

namespace {

constexpr size_t kMaxFrames = 60 * 60 * 10;  // ten minutes at 60 frames per second

// Both bounds are inclusive. out is also written when a number is out of range, so callers may use
// it only after a true result.
bool FiniteIn(const Json& j, double lo, double hi, double& out) {
    if (!j.is_number())
        return false;
    out = j.get<double>();
    return std::isfinite(out) && out >= lo && out <= hi;
}

// A count, index or seed: a number without a fraction (1.0 is 1; 1.5 is no index).
bool WholeIn(const Json& j, double lo, double hi, double& out) {
    return FiniteIn(j, lo, hi, out) && out == std::floor(out);
}

}  // namespace

std::string Replay::ToJson() const {
    Json j = Json::object();
    j["version"] = version;
    j["levelIndex"] = levelIndex;
    j["sword"] = swordName;
    j["bladeMaterial"] = bladeMaterialName;
    j["window"] = {width, height};
    j["seed"] = seed;
    j["accumulator"] = accumulator;
    j["outcome"] = outcome;
    Json fs = Json::array();
    for (const Frame& f : frames) {
        // A frame is four numbers in a fixed order, such as [0.02, 1, 270, 480] for a pressed
        // pointer; Parse reads them by index.
        fs.push_back(Json::array({f.dt, f.down ? 1 : 0, f.position.x, f.position.y}));
    }
    j["frames"] = std::move(fs);
    return j.dump();
}

std::optional<Replay> Replay::Parse(std::string_view text, std::string& error) {
    std::optional<Json> j = ParseJson(text, error);
    if (!j)
        return std::nullopt;
    auto fail = [&](const std::string& what) {
        error = "replay: " + what;
        return std::nullopt;
    };
    if (!j->is_object())
        return fail("expected a JSON object");
    Replay r;
    double v = 0;
    // The value isn't copied, because only 1 passes and that is already the default of r.version.
    if (!j->contains("version") || !WholeIn((*j)["version"], 1, 1, v))
        return fail("unknown version (this game reads version 1)");
    // The upper limit keeps the cast to int below in range.
    if (!j->contains("levelIndex") || !WholeIn((*j)["levelIndex"], 0, 1e8, v))
        return fail("field \"levelIndex\" must be a level index");
    r.levelIndex = static_cast<int>(v);
    // These three are optional: a missing key leaves the string empty, while a value of another
    // type fails the parse.
    for (auto [key, field] :
         {std::pair{"sword", &r.swordName}, std::pair{"bladeMaterial", &r.bladeMaterialName},
          std::pair{"outcome", &r.outcome}}) {
        auto it = j->find(key);
        if (it != j->end()) {
            if (!it->is_string())
                return fail(std::string("field \"") + key + "\" must be a string");
            *field = it->get<std::string>();
        }
    }
    // A missing key reads as null and fails the array test, so the window is required; the same
    // goes for "frames" below.
    const Json& w = (*j)["window"];
    double wv = 0, hv = 0;
    if (!w.is_array() || w.size() != 2 || !WholeIn(w[0], 64, 8192, wv) || !WholeIn(w[1], 64, 8192, hv))
        return fail("field \"window\" must be [width, height]");
    r.width = static_cast<int>(wv);
    r.height = static_cast<int>(hv);
    if (j->contains("seed")) {
        // The upper bound is the largest 32-bit unsigned value, so the cast keeps the seed exact.
        if (!WholeIn((*j)["seed"], 0, 4294967295.0, v))
            return fail("field \"seed\" must be a whole number");
        r.seed = static_cast<unsigned>(v);
    }
    if (j->contains("accumulator")) {
        if (!FiniteIn((*j)["accumulator"], 0, 1, v))
            return fail("field \"accumulator\" must be between 0 and 1");
        r.accumulator = static_cast<float>(v);
    }
    const Json& fs = (*j)["frames"];
    if (!fs.is_array() || fs.size() > kMaxFrames)
        return fail("field \"frames\" must be a list of at most 36000 frames");
    r.frames.reserve(fs.size());
    for (size_t i = 0; i < fs.size(); ++i) {
        const Json& f = fs[i];
        double dt = 0, down = 0, x = 0, y = 0;
        // down passes as any number from 0 to 1, and whatever isn't 0 counts as pressed.
        if (!f.is_array() || f.size() != 4 || !FiniteIn(f[0], 0, 1, dt) || !FiniteIn(f[1], 0, 1, down) ||
            !FiniteIn(f[2], -1e5, 1e5, x) || !FiniteIn(f[3], -1e5, 1e5, y))
            return fail(fmt::format("frame {} must be [dt, down, x, y]", i));
        r.frames.push_back(
            {static_cast<float>(dt), down != 0, {static_cast<float>(x), static_cast<float>(y)}});
    }
    return r;
}

std::optional<Replay> Replay::LoadFile(const std::string& path, std::string& error) {
    FileRead file = ReadRegularFile(path);
    if (file.status != FileReadStatus::Read) {
        error = "cannot read " + path + " (" + file.error + ")";
        return std::nullopt;
    }
    std::optional<Replay> r = Parse(file.text, error);
    if (!r)
        error = path + ": " + error;
    return r;
}

bool Replay::SaveFile(const std::string& path, std::string& error) const {
    return WriteFileAtomic(path, ToJson(), &error);
}

void ReplayRecorder::OnFrame(const Main& main, float accumulator, float dt, bool pointerDown, Vec2 position) {
    // levelsSeen_ starts at -1, so the first level counts as new even with none finished. Later
    // frames of the same level match the stored count and don't restart the recording.
    bool newLevel =
        main.level() && main.state() == Main::State::Drawing && main.levelsFinished() != levelsSeen_;
    if (newLevel) {
        levelsSeen_ = main.levelsFinished();
        recording_ = true;
        current_ = Replay{};
        current_.levelIndex = main.levelIndex();
        current_.swordName = main.saveData().UsingSwordName();
        current_.bladeMaterialName = main.saveData().UsingBladeMaterialName();
        // The size given to the constructor stands in when the screen reports none.
        current_.width = Screen::width() > 0 ? Screen::width() : width_;
        current_.height = Screen::height() > 0 ? Screen::height() : height_;
        current_.seed = seed_;
        current_.accumulator = accumulator;
    }
    // Frames past the limit are dropped while the level goes on, which keeps the list within the
    // length Parse accepts.
    if (recording_ && current_.frames.size() < kMaxFrames)
        current_.frames.push_back({dt, pointerDown, position});
}

std::string ReplayRecorder::OnLevelFinished(const Main& main) {
    if (!recording_)
        return "";
    // Stops OnFrame from adding frames until the next new level, and makes a second call for the
    // same level return "".
    recording_ = false;
    hasLast_ = true;
    current_.outcome = LevelSimulator::OutcomeName(main.lastOutcome());
    if (folder_.empty())
        return "";
    std::error_code ec;
    // Passing ec keeps a failure from throwing; if the folder can't be made, the write below
    // reports it.
    std::filesystem::create_directories(folder_, ec);
    // Named by start time and a count, so a folder lists its replays in the order they were played.
    std::string path;
    do {
        // The count rises on each try, so a name already taken leads to the next number. The level
        // is written from 1: index 4 gives "level5".
        path = fmt::format("{}/replay-{}-{:03}-level{}.json", folder_, Clock::Timestamp(), ++written_,
                           current_.levelIndex + 1);
    } while (std::filesystem::exists(path));
    std::string error;
    if (!current_.SaveFile(path, error)) {
        Log::Error("Replay: could not write " + path + ": " + error);
        return "";
    }
    Log::Info("Replay: " + path);
    return path;
}

bool ReplayPlayer::Begin(const Main* main, int frame) {
    if (!seeking_)
        return false;
    if (!(main && main->level() && main->state() == Main::State::Drawing)) {
        // While no level is drawing, -1 makes LevelFrame return -1, so Pointer answers up and
        // FrameTime a nominal length. Once the level is found, seeking_ ends and its start stays
        // fixed.
        levelStart_ = -1;
        return false;
    }
    seeking_ = false;
    levelStart_ = frame;
    return true;
}

// Each frame starts at the sum of the lengths before it. Two pressed frames of 0.02 s give moments
// at 0 and 0.02 and a release at 0.04.
PointerTrack ReplayPlayer::Track(const Replay& replay) {
    PointerTrack track;
    double t = 0.0;
    for (const Replay::Frame& f : replay.frames) {
        track.Add(t, f.down, f.position);
        t += static_cast<double>(f.dt);
    }
    if (!replay.frames.empty())
        track.Add(t, false, replay.frames.back().position);
    return track;
}

void ReplayPlayer::SetFrameRate(double hz) {
    frameTime_ = static_cast<float>(1.0 / hz);
    // The track keeps the recorded times; only the moments at which Pointer reads it follow the
    // new rate.
    track_ = Track(replay_);
}

void ReplayPlayer::Pointer(int frame, bool& down, Vec2& position) {
    frame = LevelFrame(frame);
    // The track remembers its last read, so frames must be asked for in rising order. At 30 Hz the
    // level's frame 3 reads the track at 0.1 s.
    if (frameTime_ > 0.0f && frame >= 0) {
        // The frames' summed lengths, as the game clock adds them up.
        track_.Read(static_cast<double>(frame) * static_cast<double>(frameTime_), down, position);
        return;
    }
    if (frame >= 0 && static_cast<size_t>(frame) < replay_.frames.size()) {
        down = replay_.frames[static_cast<size_t>(frame)].down;
        position = replay_.frames[static_cast<size_t>(frame)].position;
    } else {
        // position is left as the caller had it.
        down = false;
    }
}

float ReplayPlayer::FrameTime(int frame) const {
    if (frameTime_ > 0.0f)
        return frameTime_;
    frame = LevelFrame(frame);
    if (frame >= 0 && static_cast<size_t>(frame) < replay_.frames.size())
        return replay_.frames[static_cast<size_t>(frame)].dt;
    // Used before the level's first frame and after the last recorded one.
    return 1.0f / 60.0f;
}

void ReplayPlayer::PrepareStore() const {
    PlayerPrefs::SetInt("levelIndex", replay_.levelIndex);
    // Starts from a default SaveData rather than the stored one, and replaces what the store holds
    // under "saveData". With no sword name recorded, the default equipment stays.
    SaveData save;
    if (!replay_.swordName.empty()) {
        save.UnlockSword(replay_.swordName);
        save.UnlockBladeMaterial(replay_.bladeMaterialName);
        save.EquipSword(replay_.swordName, replay_.bladeMaterialName);
    }
    PlayerPrefs::SetString("saveData", save.ToJson(true));
}
