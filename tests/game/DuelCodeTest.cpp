/*
 * Turns a recorded duel into text and back, expecting the same recording bit for bit, and feeds
 * Decode damaged texts that it must refuse with a reason. SampleReplay supplies one valid
 * recording, which the tests encode as it is, spoil in a single field before encoding, or cut and
 * extend as text. Encode accepts the spoiled recordings without complaint, so the checks on values
 * are Decode's work.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "game/DuelCode.h"

namespace {

Replay SampleReplay() {
    Replay r;
    r.levelIndex = 3;
    r.swordName = "Katana";
    r.bladeMaterialName = "RedBlade";
    r.width = 390;
    r.height = 844;
    // Above 2147483647, so a seed that passed through a signed 32-bit integer on the way would
    // show up.
    r.seed = 4000000000u;
    r.accumulator = 0.0125f;
    r.outcome = "win";
    // Two stretches of equal frames (40 and 1500) enclose 25 that all differ from their
    // neighbours. At i = 4, for instance, dt is 0.0172 and the position is about (129.7, 387.5).
    // Both the merging of runs and the storing of single frames are exercised.
    for (int i = 0; i < 40; ++i)
        r.frames.push_back({1.0f / 60.0f, false, {0, 0}});
    for (int i = 0; i < 25; ++i)
        r.frames.push_back(
            {0.0171f + 0.0001f * static_cast<float>(i % 3), true, {101.3f + 7.1f * i, 400.7f - 3.3f * i}});
    for (int i = 0; i < 1500; ++i)
        r.frames.push_back({1.0f / 60.0f, false, {278.8f, 318.5f}});
    return r;
}

// Compares the bytes because == would accept -0.0 for 0.0 and reject a NaN equal to itself.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(DuelCodeTest, RoundTripsEveryFrameExactlyInAShortUrlSafeText) {
    const Replay r = SampleReplay();
    const std::string code = DuelCode::Encode(r);
    EXPECT_LT(code.size(), 600u) << "runs of equal frames take a few bytes";
    EXPECT_EQ(code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    std::string error;
    std::optional<Replay> back = DuelCode::Decode(code, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->levelIndex, 3);
    EXPECT_EQ(back->swordName, "Katana");
    EXPECT_EQ(back->bladeMaterialName, "RedBlade");
    EXPECT_EQ(back->width, 390);
    EXPECT_EQ(back->height, 844);
    EXPECT_EQ(back->seed, 4000000000u);
    EXPECT_TRUE(SameBits(back->accumulator, r.accumulator));
    EXPECT_EQ(back->outcome, "win");
    // Must stop the test on a mismatch, since the loop indexes both lists by the length of the
    // first.
    ASSERT_EQ(back->frames.size(), r.frames.size());
    for (size_t i = 0; i < r.frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back->frames[i].down, r.frames[i].down);
        EXPECT_TRUE(SameBits(back->frames[i].dt, r.frames[i].dt));
        EXPECT_TRUE(SameBits(back->frames[i].position.x, r.frames[i].position.x));
        EXPECT_TRUE(SameBits(back->frames[i].position.y, r.frames[i].position.y));
    }
}

TEST(DuelCodeTest, RefusesMalformedAndHostileCodesWithTheReason) {
    const std::string good = DuelCode::Encode(SampleReplay());
    // Frame 50 lies in the moving stretch (frames 40 to 64), away from the long runs. The index in
    // the error counts from zero, as in the vector.
    Replay nan = SampleReplay();
    nan.frames[50].position.x = std::numeric_limits<float>::quiet_NaN();
    Replay huge = SampleReplay();
    huge.frames[50].dt = 5.0f;
    Replay tiny = SampleReplay();
    tiny.width = 3;
    Replay binaryName = SampleReplay();
    binaryName.swordName = "Kat\xa4na";  // not UTF-8, and no name of ours
    // The short codes are worked out by hand. One letter carries 6 bits, less than a byte; "AA"
    // decodes to a zero byte, "Ag" to 2. In "Af___" the first byte is 1 and all later bits are
    // set, so each byte of the varint says that another follows.
    struct Case {
        std::string code;
        const char* reason;
    } cases[] = {
        {"", "empty"},
        {std::string(DuelCode::kMaxLength + 1, 'A'), "longer"},
        {"%%%%", "letters"},
        {"AB=C", "letters"},
        {"A", "length"},
        {"AA", "version"},
        {"Ag", "version"},                           // version 2
        {good.substr(0, 6), "heading"},              // cut inside the heading
        {good.substr(0, good.size() - 8), "frame"},  // cut inside the frames
        {good + "AAAA", "more after"},               // trailing bytes
        {DuelCode::Encode(nan), "frame 50"},         // not a number
        {DuelCode::Encode(huge), "frame 50"},        // a frame time past the one-second cap
        {DuelCode::Encode(tiny), "window"},
        {DuelCode::Encode(binaryName), "heading"},
        // Version 1, then a varint that never ends.
        {"Af" + std::string(40, '_'), "heading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.substr(0, 40));
        std::string error;
        EXPECT_FALSE(DuelCode::Decode(c.code, error));
        EXPECT_NE(error.find("duel code: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(DuelCodeTest, AFrameCountPastTheLimitIsRefusedBeforeAnythingIsAllocated) {
    Replay r;
    // The frames are all equal, so they encode as a short run and the text stays within the length
    // limit. The declared count is what has to be refused.
    r.frames.resize(36001, {0.01f, false, {1, 1}});
    std::string error;
    EXPECT_FALSE(DuelCode::Decode(DuelCode::Encode(r), error));
    EXPECT_NE(error.find("more frames"), std::string::npos) << error;
}

}  // namespace
