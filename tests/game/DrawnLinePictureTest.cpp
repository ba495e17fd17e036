// The stroke under the finger as the player sees it: drawn down to the bottom of the play area, where the
// points the line shows lie under the ground, it still shows over the scene.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <stb/stb_image.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "game/Main.h"
#include "platform/App.h"
#include "platform/Time.h"
#include "platform/render/SdlGlWindow.h"
#include "support/Screenshot.h"
#include "support/ScriptedGameTest.h"

namespace {

// The pictures go to $STROKEBLADE_SCREENS_DIR when it is set.
class DrawnLinePictureTest : public ScriptedGameTest {
protected:
    std::string ShotPath() {
        const char* dir = std::getenv("STROKEBLADE_SCREENS_DIR");
        std::filesystem::path base = dir ? std::filesystem::path(dir) : pictures_.path();
        std::filesystem::create_directories(base);
        return (base / fmt::format("drawnline_{}x{}.png", Screen::width(), Screen::height())).string();
    }
    TempDir pictures_;
};

TEST_F(DrawnLinePictureTest, TheLineShowsAtTheBottomOfThePlayArea) {
    // A straight stroke down the middle of the left half, ending just above the ad banner, held down.
    const Vec2 from{200, 560}, to{200, 110};
    std::string shot;
    WaitFor([this] { return main().state() == Main::State::Drawing && main().level() && Fighter(1); });
    Wait(20);
    Do([this, from] {
        pos_ = from;
        down_ = true;
    });
    auto step = std::make_shared<int>(0);
    steps_.push_back([this, from, to, step] {
        ++*step;
        pos_ = from + (to - from) * (static_cast<float>(*step) / 30.0f);
        return *step >= 30;
    });
    Wait(5);
    Do([&] {
        const std::string path = ShotPath();
        if (main().state() == Main::State::Drawing && App::Current()->window().Screenshot(path))
            shot = path;
        App::Current()->RequestQuit();
    });

    SdlGlWindow::Options windowOptions;
    windowOptions.offscreenWhenNoDisplay = true;
    Run(2000, std::make_unique<SdlGlWindow>(windowOptions), 540, 960);

    ASSERT_EQ(next_, steps_.size()) << "the script stopped at step " << next_;
    ASSERT_FALSE(shot.empty()) << "no picture while drawing";
    // The hero's line takes the blue of the hero's blade; the ground beside it is green or sand. The camera
    // settles while the stroke is drawn, so the line's earlier points may stand a few pixels aside.
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    auto blueness = [&](int x, int y) {
        const unsigned char* p = px + (static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + x) * 3;
        return (p[2] - p[0]) / 255.0f;
    };
    for (int y : {140, 170, 200, 400}) {
        int lineX = static_cast<int>(to.x);
        for (int x = lineX - 15; x <= static_cast<int>(to.x) + 15; ++x) {
            if (blueness(x, y) > blueness(lineX, y))
                lineX = x;
        }
        EXPECT_GT(blueness(lineX, y), 0.3f) << "the line at y = " << y << " in " << shot;
        EXPECT_LT(blueness(lineX + 40, y), 0.1f) << "the ground beside it at y = " << y << " in " << shot;
    }
    stbi_image_free(px);
}

}  // namespace
