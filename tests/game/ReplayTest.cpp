/*
 * Checks that a recorded game survives being written to JSON and parsed back, that broken files
 * are refused with a reason, and that a player hands the recording out frame by frame. The player
 * is asked by frame number for the pointer and the frame's length. Left alone it gives the
 * recorded lengths; after `SetFrameRate` it gives fixed ones and fits the recorded stroke to them.
 */
#include <gtest/gtest.h>

#include "game/Replay.h"

namespace {

TEST(ReplayTest, RoundTripsThroughItsFileForm) {
    Replay r;
    r.levelIndex = 4;
    r.swordName = "Katana";
    r.bladeMaterialName = "RedBlade";
    r.width = 720;
    r.height = 1280;
    r.seed = 99;
    r.accumulator = 0.0125f;
    r.outcome = "win";
    // One frame up and one down. 100.5 and 200.25 are exact in binary, so the position can be
    // compared for equality, while 0.017 can't be held exactly and gets a tolerant comparison.
    r.frames = {{0.016f, false, {0, 0}}, {0.017f, true, {100.5f, 200.25f}}};
    std::string error;
    std::optional<Replay> back = Replay::Parse(r.ToJson(), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->levelIndex, 4);
    EXPECT_EQ(back->swordName, "Katana");
    EXPECT_EQ(back->width, 720);
    EXPECT_EQ(back->seed, 99u);
    EXPECT_FLOAT_EQ(back->accumulator, 0.0125f);
    ASSERT_EQ(back->frames.size(), 2u);
    EXPECT_TRUE(back->frames[1].down);
    EXPECT_EQ(back->frames[1].position, Vec2(100.5f, 200.25f));
    EXPECT_FLOAT_EQ(back->frames[1].dt, 0.017f);
}

TEST(ReplayTest, RefusesBrokenFilesWithTheReason) {
    // A valid head for the cases that break something after it, so the field added is the only
    // thing wrong.
    const std::string ok = R"("version":1,"levelIndex":0,"window":[540,960])";
    struct Case {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "parse"},
        {"[]", "JSON object"},
        {R"({"version":2,"levelIndex":0,"window":[540,960],"frames":[]})", "version"},
        {R"({"version":1,"levelIndex":-1,"window":[540,960],"frames":[]})", "levelIndex"},
        {R"({"version":1,"levelIndex":0,"window":[5,960],"frames":[]})", "window"},
        {"{" + ok + R"(,"frames":[[0.016,1,"x",2]]})", "frame 0"},
        {"{" + ok + R"(,"frames":[[1e300,1,1,2]]})", "frame 0"},
        {"{" + ok + R"(,"frames":{}})", "frames"},
        {"{" + ok + R"(,"sword":7,"frames":[]})", "sword"},
        {R"({"version":1,"levelIndex":1.5,"window":[540,960],"frames":[]})", "levelIndex"},
        {"{" + ok + R"(,"seed":1.5,"frames":[]})", "seed"},
        {R"({"version":1,"levelIndex":0,"window":[540.5,960],"frames":[]})", "window"},
        {R"({"version":1.5,"levelIndex":0,"window":[540,960],"frames":[]})", "version"},
    };
    // The reason must name the field or frame at fault. Fractions such as version 1.5 would pass
    // as 1 if cut to an integer, and 1e300 is a valid double but far beyond a float's range.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(Replay::Parse(c.text, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(ReplayTest, PlayerGivesRecordedFramesThenLiftsThePointer) {
    Replay r;
    r.frames = {{0.02f, true, {5, 6}}};
    ReplayPlayer player(r);
    bool down = false;
    Vec2 pos;
    player.Pointer(0, down, pos);
    EXPECT_TRUE(down);
    EXPECT_EQ(pos, Vec2(5, 6));
    EXPECT_FLOAT_EQ(player.FrameTime(0), 0.02f);
    // Frame 1 lies past the one recorded frame: the pointer comes up, so a stroke can't stay held
    // after the recording, and the frame length falls back to 1/60 s.
    player.Pointer(1, down, pos);
    EXPECT_FALSE(down);
    EXPECT_FLOAT_EQ(player.FrameTime(1), 1.0f / 60.0f);
}

// A replay recorded at 60 Hz played at other frame rates: each new frame reads the recorded pointer at its
// own moment, so the stroke is the same one, pressed and released at the same time (the release waits a
// frame when the last recorded position needs one of its own).
TEST(ReplayTest, AtAnotherFrameRateThePointerIsReadAtEachFramesMoment) {
    constexpr float kDt = 1.0f / 60.0f;
    Replay r;
    // Frames 0 to 4 are up, 5 to 15 down with x going from 100 to 200, and 16 to 20 up again, so
    // the recorded release is at 16/60 s.
    for (int i = 0; i < 5; ++i)
        r.frames.push_back({kDt, false, {0, 0}});
    for (int i = 0; i < 11; ++i)  // pressed at 5/60 s, moving 10 px a frame to the right
        r.frames.push_back({kDt, true, {100.0f + 10.0f * static_cast<float>(i), 300.0f}});
    for (int i = 0; i < 5; ++i)
        r.frames.push_back({kDt, false, {200, 300}});
    for (const double hz : {30.0, 60.0, 120.0, 240.0}) {
        SCOPED_TRACE(hz);
        ReplayPlayer player(r);
        player.SetFrameRate(hz);
        EXPECT_FLOAT_EQ(player.FrameTime(3), static_cast<float>(1.0 / hz));
        std::vector<Vec2> drawn;
        int press = -1;
        int release = -1;
        // The limit ends the loop if the pointer never lifts; `release` then stays -1 and fails
        // the time check below. Even at 240 Hz the recording spans only 84 frames.
        for (int frame = 0; release < 0 && frame < 1000; ++frame) {
            bool down = false;
            Vec2 pos;
            player.Pointer(frame, down, pos);
            if (down && press < 0)
                press = frame;
            // Counts only after a press, since the recording opens with the pointer up and frame 0
            // would otherwise pass for the release.
            if (!down && press >= 0)
                release = frame;
            if (down)
                drawn.push_back(pos);
        }
        const double frameTime = 1.0 / hz;
        // The press falls on the first new frame at or after 5/60 s: frame 3 at 30 Hz (6/60 s),
        // frame 20 at 240 Hz.
        EXPECT_GE(press * frameTime, 5.0 / 60.0 - 1e-6);
        EXPECT_LT(press * frameTime, 5.0 / 60.0 + frameTime);
        EXPECT_GE(release * frameTime, 16.0 / 60.0 - 1e-6);
        // At 30 Hz the release may be frame 8 (16/60 s) or 9 (18/60 s); the latter sits right on
        // the limit, so the small margin lets it through.
        EXPECT_LT(release * frameTime, 16.0 / 60.0 + frameTime + 1e-6);
        ASSERT_FALSE(drawn.empty());
        // The stroke keeps its exact ends at every rate, even at 30 Hz, where the press frame
        // comes 1/60 s after the recorded one.
        EXPECT_EQ(drawn.front(), Vec2(100, 300));
        EXPECT_EQ(drawn.back(), Vec2(200, 300));
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_FLOAT_EQ(drawn[i].y, 300.0f);
            if (i > 0) {
                EXPECT_GE(drawn[i].x, drawn[i - 1].x);
            }
        }
        // At the recorded rate the frames match one to one, so the 11 positions must equal
        // recorded frames 5 to 15 exactly.
        if (hz == 60.0) {
            ASSERT_EQ(drawn.size(), 11u);
            for (size_t i = 0; i < drawn.size(); ++i)
                EXPECT_EQ(drawn[i], r.frames[5 + i].position);
        }
    }
}

}  // namespace
