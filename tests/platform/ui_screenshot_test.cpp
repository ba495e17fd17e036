#include <gtest/gtest.h>

#include "support/Screenshot.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/render/Camera.h"
#include "platform/ui/Rect.h"

namespace {

// The game binary drawing tests/platform/ui_assets offscreen: an overlay canvas with a red rounded panel in
// the lower left, a bold white title at the top and a hand icon in the lower right, over a scene with a
// spark burst caught 0.2 s after it began.
class UiScreenshotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shot_.Take(std::string(STROKEBLADE_SOURCE_DIR) + "/tests/platform/ui_assets", 5, "ui");
    }
    static void TearDownTestSuite() { shot_.Release(); }
    void SetUp() override {
        ASSERT_EQ(shot_.exitCode, 0) << shot_.Report();
        ASSERT_NE(shot_.pixels, nullptr) << "no screenshot:\n" << shot_.Report();
        ASSERT_EQ(shot_.width, 540);
        ASSERT_EQ(shot_.height, 960);
    }

    // The pixel at (x, y) from the bottom left.
    static Rgb At(int x, int y) { return shot_.At(x, y); }
    template <typename Pred>
    static int Count(const Rect& r, Pred pred) {
        int n = 0;
        for (int y = static_cast<int>(r.yMin()); y < static_cast<int>(r.yMax()); ++y) {
            for (int x = static_cast<int>(r.xMin()); x < static_cast<int>(r.xMax()); ++x)
                n += pred(At(x, y)) ? 1 : 0;
        }
        return n;
    }
    static bool White(const Rgb& c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; }
    static bool Background(const Rgb& c) {
        return std::abs(c.r - 0.1f) < 0.02f && std::abs(c.g - 0.2f) < 0.02f && std::abs(c.b - 0.3f) < 0.02f;
    }

    static inline Screenshot shot_;
};

TEST_F(UiScreenshotTest, ImageFillsItsRectangleWithRoundedCorners) {
    // Anchored at the lower left, 40 x 60 in, 200 x 120 large.
    const Rect panel{40, 60, 200, 120};
    for (Vec2 p : {Vec2{140, 120}, Vec2{50, 120}, Vec2{230, 120}, Vec2{140, 70}, Vec2{140, 170}}) {
        Rgb c = At(static_cast<int>(p.x), static_cast<int>(p.y));
        EXPECT_NEAR(c.r, 0.9f, 0.02f) << p.x << "," << p.y;
        EXPECT_NEAR(c.g, 0.15f, 0.02f) << p.x << "," << p.y;
        EXPECT_NEAR(c.b, 0.1f, 0.02f) << p.x << "," << p.y;
    }
    auto red = [](const Rgb& c) { return c.r > 0.6f && c.g < 0.4f; };
    // The corners are cut round; just outside the rectangle there is no red at all.
    EXPECT_FALSE(red(At(41, 61)));
    EXPECT_FALSE(red(At(238, 178)));
    EXPECT_EQ(Count({panel.xMin() - 6, panel.yMin(), 5, panel.height}, red), 0);
    EXPECT_EQ(Count({panel.xMax() + 1, panel.yMin(), 5, panel.height}, red), 0);
    EXPECT_EQ(Count({panel.xMin(), panel.yMax() + 1, panel.width, 5}, red), 0);
    EXPECT_GT(Count(panel, red), static_cast<int>(0.9f * panel.width * panel.height));
}

TEST_F(UiScreenshotTest, TextIsDrawnCentredInItsRectangleAtTheTop) {
    // 500 x 80 below the top edge, 40 units down; the glyphs are white on the background.
    const Rect title{20, 960 - 40 - 80, 500, 80};
    int ink = Count(title, White);
    EXPECT_GT(ink, 2000);
    EXPECT_LT(ink, static_cast<int>(0.5f * title.width * title.height));
    // Centred: the ink's outer columns lie as far from the left edge as from the right.
    int first = -1, last = -1;
    for (int x = 20; x < 520; ++x) {
        if (Count({static_cast<float>(x), title.yMin(), 1, title.height}, White) > 0) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    EXPECT_NEAR((first + last) * 0.5f, 270.0f, 4.0f);
    EXPECT_GT(last - first, 200);
    // Nothing white just above and below the line.
    EXPECT_EQ(Count({20, title.yMax() + 2, 500, 30}, White), 0);
    EXPECT_EQ(Count({20, title.yMin() - 40, 500, 30}, White), 0);
    // The hand icon in the lower right is white too, within its 128 x 128 box.
    EXPECT_GT(Count({372, 60, 128, 128}, White), 2000);
    EXPECT_EQ(Count({300, 60, 60, 128}, White), 0);
}

TEST_F(UiScreenshotTest, SparkBurstGlowsAboveItsOrigin) {
    // The scene's camera, to find where the burst is.
    SceneManager::Reset();
    Screen::Set(shot_.width, shot_.height, 160.0f);
    GameObject* o = GameObject::Create("Camera");
    o->transform()->SetPosition({0, 1, -10});
    Camera* cam = o->AddComponent<Camera>();
    cam->fieldOfView = 40.0f;
    Vec3 origin = cam->WorldToScreenPoint({0, 2, 0});
    Vec3 upRight = cam->WorldToScreenPoint({0.9f, 2.9f, 0});
    SceneManager::Reset();
    float unit = upRight.x - origin.x;  // pixels per world unit at the burst
    auto spark = [](const Rgb& c) { return c.r > 0.8f && c.g > 0.6f && c.b < 0.7f; };
    // Above the origin (the sparks fly up a cone): bright yellow.
    Rect above{origin.x - unit, origin.y + 0.2f * unit, 2 * unit, 0.8f * unit};
    EXPECT_GT(Count(above, spark), 200);
    // Below it: untouched background.
    Rect below{origin.x - unit, origin.y - 0.9f * unit, 2 * unit, 0.6f * unit};
    EXPECT_EQ(Count(below, spark), 0);
    EXPECT_TRUE(Background(At(static_cast<int>(origin.x), static_cast<int>(origin.y - 0.7f * unit))));
}

}  // namespace
