#include <gtest/gtest.h>

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace {

struct Layout {
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
};

void Apply(RectTransform& r, const Layout& l) {
    r.anchorMin = l.anchorMin;
    r.anchorMax = l.anchorMax;
    r.pivot = l.pivot;
    r.anchoredPosition = l.anchoredPosition;
    r.sizeDelta = l.sizeDelta;
}

class UiLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::Reset();
        Screen::Set(540, 960, 160.0f);
        GameObject* o = GameObject::Create("Canvas");
        canvas = o->AddComponent<Canvas>();
        canvas->OnCreated();
    }
    void TearDown() override {
        SceneManager::Reset();
        Screen::Set(540, 960, 160.0f);
    }
    RectTransform* Element(const Layout& l, Transform* parent = nullptr) {
        GameObject* o = GameObject::Create("Element", parent ? parent : canvas->transform());
        RectTransform* r = o->AddComponent<RectTransform>();
        Apply(*r, l);
        return r;
    }
    // After layout, the world corners of an overlay element are its screen pixels.
    static void ExpectWorldRect(const RectTransform& r, const Rect& pixels) {
        Vec3 c[4];
        r.GetWorldCorners(c);
        EXPECT_NEAR(c[0].x, pixels.xMin(), 1e-3f);
        EXPECT_NEAR(c[0].y, pixels.yMin(), 1e-3f);
        EXPECT_NEAR(c[2].x, pixels.xMax(), 1e-3f);
        EXPECT_NEAR(c[2].y, pixels.yMax(), 1e-3f);
    }
    Canvas* canvas = nullptr;
};

TEST_F(UiLayoutTest, AnchorsPivotsAndOffsetsPlaceTheRectangle) {
    struct Case {
        const char* what;
        Layout layout;
        Rect expected;  // canvas units from the lower left = pixels at scale 1
    };
    const Case cases[] = {
        {"centred", {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}}, {220, 455, 100, 50}},
        {"lower left corner", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}}, {10, 20, 100, 50}},
        {"upper right corner, pivot there",
         {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}},
         {430, 890, 100, 50}},
        {"upper left, pivot upper left", {{0, 1}, {0, 1}, {0, 1}, {15, -15}, {80, 80}}, {15, 865, 80, 80}},
        {"stretched with margins", {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -40}}, {10, 20, 520, 920}},
        {"bottom bar", {{0, 0}, {1, 0}, {.5f, 0}, {0, 30}, {0, 100}}, {0, 30, 540, 100}},
        {"stretched, pivot off centre, moved", {{0, 0}, {1, 1}, {0, 0}, {5, 5}, {0, 0}}, {5, 5, 540, 960}},
        {"centre anchors, pivot at bottom",
         {{.5f, .5f}, {.5f, .5f}, {.5f, 0}, {0, -100}, {60, 40}},
         {240, 380, 60, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RectTransform* r = Element(c.layout);
        EXPECT_EQ(r->CanvasRect(), c.expected);
        EXPECT_EQ(r->rect().size(), c.expected.size());
        canvas->UpdateLayout();
        ExpectWorldRect(*r, c.expected);
        GameObject::Destroy(r->gameObject());
        SceneManager::FlushDestroyed();
    }
}

TEST_F(UiLayoutTest, ChildIsPlacedInItsParentsRectangle) {
    RectTransform* parent = Element({{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}});
    // Anchored to the parent's right edge, half way up; its pivot on its own left edge.
    RectTransform* child = Element({{1, .5f}, {1, .5f}, {0, .5f}, {5, 0}, {20, 10}}, parent->transform());
    EXPECT_EQ(child->CanvasRect(), Rect(115, 40, 20, 10));
    // A stretched child takes the parent's size less its margins.
    RectTransform* fill = Element({{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-10, -10}}, parent->transform());
    EXPECT_EQ(fill->CanvasRect(), Rect(15, 25, 90, 40));
    canvas->UpdateLayout();
    ExpectWorldRect(*child, {115, 40, 20, 10});
    // Moving the parent moves the child at the next layout.
    parent->anchoredPosition = {110, 20};
    canvas->UpdateLayout();
    ExpectWorldRect(*child, {215, 40, 20, 10});
}

TEST_F(UiLayoutTest, ReferenceResolutionScalesCanvasUnitsToPixels) {
    canvas->referenceResolution = {1080, 1920};
    canvas->matchWidthOrHeight = 0.0f;
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
    EXPECT_EQ(canvas->CanvasSize(), Vec2(1080, 1920));
    RectTransform* r = Element({{0, 0}, {0, 0}, {0, 0}, {100, 200}, {300, 400}});
    EXPECT_EQ(r->CanvasRect(), Rect(100, 200, 300, 400));
    canvas->UpdateLayout();
    ExpectWorldRect(*r, {50, 100, 150, 200});
    // A wider screen than the reference, matched by height: the canvas grows in width only.
    Screen::Set(1080, 960, 160.0f);
    canvas->matchWidthOrHeight = 1.0f;
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
    EXPECT_EQ(canvas->CanvasSize(), Vec2(2160, 1920));
}

TEST_F(UiLayoutTest, SizeWithCurrentAnchorsAndDepthKeepTheAnchors) {
    RectTransform* r = Element({{0, 0}, {1, 0}, {.5f, .5f}, {0, 0}, {0, 50}});
    r->SetSizeWithCurrentAnchors({200, 60});
    EXPECT_EQ(r->Size(), Vec2(200, 60));
    EXPECT_EQ(r->sizeDelta, Vec2(200 - 540, 60));
    r->SetAnchoredPosition3D({1, 2, -50});
    canvas->UpdateLayout();
    EXPECT_FLOAT_EQ(r->transform()->localPosition().z, -50.0f);
    EXPECT_EQ(r->anchoredPosition3D(), Vec3(1, 2, -50));
}

TEST_F(UiLayoutTest, CameraCanvasFillsTheViewAtItsPlaneDistance) {
    GameObject* camObject = GameObject::Create("Camera");
    camObject->transform()->SetPosition({0, 1, -10});
    Camera* cam = camObject->AddComponent<Camera>();
    canvas->renderMode = Canvas::RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam;
    canvas->planeDistance = 5.0f;
    RectTransform* r = Element({{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}});
    canvas->UpdateLayout();
    Vec3 c[4];
    r->GetWorldCorners(c);
    // Its corners project onto the screen's corners, at the plane's distance.
    Vec3 lowerLeft = cam->WorldToScreenPoint(c[0]);
    Vec3 upperRight = cam->WorldToScreenPoint(c[2]);
    EXPECT_NEAR(lowerLeft.x, 0.0f, 0.05f);
    EXPECT_NEAR(lowerLeft.y, 0.0f, 0.05f);
    EXPECT_NEAR(upperRight.x, 540.0f, 0.05f);
    EXPECT_NEAR(upperRight.y, 960.0f, 0.05f);
    EXPECT_NEAR(lowerLeft.z, 5.0f, 1e-3f);
}

}  // namespace

namespace {

// An element with a second placement for landscape screens takes it while the screen is wider than tall,
// and its first one back on a tall screen.
TEST_F(UiLayoutTest, ALandscapePlacementHoldsOnlyWhileTheScreenIsWide) {
    RectTransform* r = Element({{.5f, 1}, {.5f, 1}, {.5f, .5f}, {0, -50}, {100, 40}});
    r->SetLandscapePlacement({{0, 1}, {0, 1}, {0, 1}, {10, -10}, {200, 40}});
    canvas->UpdateLayout();
    ExpectWorldRect(*r, {220, 890, 100, 40});
    Screen::Set(960, 540, 160.0f);
    canvas->UpdateLayout();
    ExpectWorldRect(*r, {10, 490, 200, 40});
    Screen::Set(540, 960, 160.0f);
    canvas->UpdateLayout();
    ExpectWorldRect(*r, {220, 890, 100, 40});
}

// A pill barely taller than its two rounded ends: the thin middle row between them samples no taller a band
// of the sprite than it is drawn (at the ends' density), so it never takes a blurred mip level of its own.
TEST_F(UiLayoutTest, APillsThinMiddleRowSamplesNoMoreOfTheSpriteThanItHasRoomFor) {
    GameObject* o = GameObject::Create("Pill", canvas->transform());
    Image* image = o->AddComponent<Image>();
    image->SetSprite("RoundedRect");
    image->type = Image::Type::Sliced;
    image->pixelsPerUnit = 1.2f;
    ASSERT_NE(image->sprite, nullptr);
    const Sprite& s = *image->sprite;
    const float border = s.borderBottom / 1.2f;
    const Rect rect{0, 0, 190, 2 * border + 4};  // a middle row 4 units tall
    UiVertexList out;
    image->PopulateMesh(rect, out);
    const float dv = (s.v1 - s.v0) / s.size.y;
    int middleRowQuads = 0;
    for (size_t q = 0; q + 5 < out.size(); q += 6) {
        float y0 = out[q].position.y, y1 = out[q + 2].position.y;
        if (y0 < border - 0.01f || y1 > border + 4.01f)
            continue;
        ++middleRowQuads;
        EXPECT_LE(std::abs(out[q + 2].v - out[q].v), 4.0f * 1.2f * dv + 1e-6f);
    }
    EXPECT_EQ(middleRowQuads, 3);
}

// Text with an outline draws eight copies in the outline colour, each moved by the outline width, under
// itself; a shadow draws one copy moved by its offset under those.
TEST_F(UiLayoutTest, AnOutlineAndAShadowGoUnderTheText) {
    GameObject* o = GameObject::Create("Label", canvas->transform());
    Text* text = o->AddComponent<Text>();
    text->text = "I";
    text->fontSize = 40;
    UiVertexList plain;
    text->PopulateMesh({0, 0, 100, 50}, plain);
    ASSERT_FALSE(plain.empty());
    text->outlineColor = {0, 0, 0, 0.5f};
    text->outlineWidth = 3;
    text->shadowColor = {0.2f, 0, 0, 1};
    text->shadowOffset = {2, -2};
    UiVertexList out;
    text->PopulateMesh({0, 0, 100, 50}, out);
    const size_t n = plain.size();
    ASSERT_EQ(out.size(), 10 * n);
    EXPECT_FLOAT_EQ(out[0].position.x, plain[0].position.x + 2);
    EXPECT_FLOAT_EQ(out[0].position.y, plain[0].position.y - 2);
    EXPECT_FLOAT_EQ(out[0].color.r, 0.2f);
    EXPECT_FLOAT_EQ(out[n].position.x, plain[0].position.x + 3);
    EXPECT_FLOAT_EQ(out[n].color.a, 0.5f * plain[0].color.a);
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(out[9 * n + i].position, plain[i].position) << "the text itself comes last, on top";
}

}  // namespace
