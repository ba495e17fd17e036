// What happens in a duel follows the fixed steps alone: the same stroke, one point per frame, played at a
// steady 60 frames per second and with uneven frames of 5 to 50 ms gives the same verdict, play time and hit
// points, to the last digit the game prints. The stroke starts once the fighters have come to rest in their
// guard (as a player who looks before drawing does); the physics then holds them exactly still, so how long
// the drawing took changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/LevelSimulator.h"
#include "game/StrokeScript.h"
#include "platform/Resources.h"
#include "platform/Templates.h"
#include "support/TempDir.h"

namespace {

constexpr const char* kAssets = STROKEBLADE_SOURCE_DIR "/assets";

// 5 to 50 ms, from a fixed pseudo-random sequence.
float UnevenFrame(int frame) {
    std::uint32_t x = static_cast<std::uint32_t>(frame) * 2654435761u + 12345u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return 0.005f + 0.045f * static_cast<float>(x % 1000u) / 999.0f;
}

std::string Line(const LevelSimulator::Result& r) {
    return fmt::format("{} {} playTime {:.3f} hero {:.2f} enemy {:.2f}", r.levelName,
                       LevelSimulator::OutcomeName(r.outcome), r.playTime, r.heroHp, r.enemyHp);
}

struct Case {
    int level;
    const char* stroke;
};

class FramePattern : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        Resources::SetRoot(kAssets);
        Templates::ClearCache();
    }
    void TearDown() override { Templates::ClearCache(); }

    LevelSimulator::Result Play(std::function<float(int)> frameTime) {
        TempDir data;
        LevelSimulator::Options options;
        options.dataDir = data.str();
        options.maxFrames = 60 * 60;
        options.frameTime = std::move(frameTime);
        const std::vector<Vec2> stroke = *StrokeScript::BuiltIn(GetParam().stroke, options.width, options.height);
        // One stroke point per frame, from the 90th frame of the drawing phase, then released.
        int drawingSince = -1;
        options.pointer = [&stroke, &drawingSince](int frame, const Main& main, bool& down, Vec2& position) {
            if (drawingSince < 0 && main.state() == Main::State::Drawing && main.level())
                drawingSince = frame;
            const int i = drawingSince < 0 ? -1 : frame - drawingSince - 90;
            down = i >= 0 && i < static_cast<int>(stroke.size());
            if (down)
                position = stroke[static_cast<size_t>(i)];
        };
        LevelSimulator simulator(options);
        return simulator.Play(GetParam().level, stroke);
    }
};

TEST_P(FramePattern, UnevenFramesEndTheDuelExactlyAsSteadyOnes) {
    const LevelSimulator::Result steady = Play([](int) { return 1.0f / 60.0f; });
    const LevelSimulator::Result uneven = Play(UnevenFrame);
    EXPECT_NE(steady.outcome, Main::Outcome::None);
    EXPECT_EQ(Line(steady), Line(uneven));
    EXPECT_NE(steady.frames, uneven.frames);  // the frames really fell differently
}

INSTANTIATE_TEST_SUITE_P(Shipped, FramePattern,
                         ::testing::Values(Case{0, "chest"}, Case{0, "rising"}, Case{2, "low"}, Case{4, "head"},
                                           Case{7, "falling"}, Case{11, "arc"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return "Level" + std::to_string(info.param.level) + "_" + info.param.stroke;
                         });

}  // namespace
