// The duel follows the stroke, not the frame rate it was drawn at: every shipped level played with each
// built-in shape at 30, 60, 120 and 240 frames per second ends with the same verdict. The arc and the zigzag
// are polylines whose corners fall between 30 Hz frames: drawn at 30 Hz they are other strokes (up to 20 px
// apart at a corner), so they are held to the same verdict at 60, 120 and 240 Hz. One case per level, so
// ctest runs them side by side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/LevelSimulator.h"
#include "game/LevelTable.h"
#include "game/StrokeScript.h"
#include "platform/Resources.h"
#include "platform/Templates.h"
#include "support/TempDir.h"
#include "tools/ShippedLevels.h"

namespace {

class ShippedLevelFrameRates : public shipped::LevelTest<int> {
};

TEST_P(ShippedLevelFrameRates, EveryBuiltInShapeEndsAlikeAt30To240Hz) {
    for (const std::string& shape : StrokeScript::BuiltInNames()) {
        std::string seen;
        Main::Outcome first = Main::Outcome::None;
        bool same = true;
        const bool corners = shape == "arc" || shape == "zigzag";
        const std::vector<double> rates =
            corners ? std::vector<double>{60.0, 120.0, 240.0} : std::vector<double>{60.0, 30.0, 120.0, 240.0};
        for (double rate : rates) {
            TempDir data;
            LevelSimulator::Options options;
            options.dataDir = data.str();
            options.frameRate = rate;
            LevelSimulator simulator(options);
            const auto stroke = StrokeScript::BuiltIn(shape, options.width, options.height);
            ASSERT_TRUE(stroke) << shape;
            const LevelSimulator::Result r = simulator.Play(GetParam(), *stroke);
            seen += std::to_string(static_cast<int>(rate)) + " Hz " + LevelSimulator::OutcomeName(r.outcome) + "; ";
            if (first == Main::Outcome::None)
                first = r.outcome;
            same = same && r.outcome == first;
        }
        EXPECT_TRUE(same) << shape << ": " << seen;
    }
}

INSTANTIATE_TEST_SUITE_P(Default, ShippedLevelFrameRates, ::testing::ValuesIn(shipped::LevelIndices()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Level" + std::to_string(info.param);
                         });

}  // namespace
