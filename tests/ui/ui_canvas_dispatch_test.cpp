/*
 * Checks how a single pointer, fed to the event system as a pressed flag and a position, is shared
 * out between canvas elements and the full-screen handler behind them. The fixture sets up one
 * button on an overlay canvas and a recorder that the full-screen handler reports to. Tests then
 * tap a point and compare two results: the click counts and the recorded list. A press taken by an
 * element leaves the list empty, while one that meets no element shows up there as "down" then
 * "up". Some tests add overlapping, nested, toggle or world-space elements to the same scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/input/EventSystem.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Toggle.h"
#include "ui/FullScreenInputHandler.h"

namespace {

// Stands for the game controller: records the presses the full-screen handler hands it.
struct Receiver : Component, IPointerDownHandler, IPointerUpHandler {
    // Kept in order of arrival, so comparing the whole list also catches a repeated "down" or a
    // missing "up".
    std::vector<std::string> events;
    void OnPointerDown(PointerEventData&) override { events.push_back("down"); }
    void OnPointerUp(PointerEventData&) override { events.push_back("up"); }
};

// The pointer dispatch of a frame: the event system with the full-screen handler below an overlay canvas
// holding a button image in the lower left (50..150 in both directions).
class CanvasDispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::Reset();
        EventSystem::Current().Reset();
        Screen::Set(540, 960, 160.0f);
        GameObject* game = GameObject::Create("Game");
        receiver = game->AddComponent<Receiver>();
        fullScreen = game->AddComponent<Oxnar::FullScreenInputHandler>();
        // The recorder sits on the same object as the handler, and is assigned before OnCreated
        // runs.
        fullScreen->receiver = game;
        fullScreen->OnCreated();

        GameObject* c = GameObject::Create("Canvas");
        canvas = c->AddComponent<Canvas>();
        canvas->OnCreated();
        raycaster = c->AddComponent<GraphicRaycaster>();
        raycaster->OnCreated();
        button = AddButton("Button", {50, 50}, {100, 100});
        button->AddListener([this] { ++clicks; });
    }
    void TearDown() override {
        EventSystem::Current().Reset();
        SceneManager::Reset();
    }
    // Zero anchors and pivot put the lower left corner at the given point, so {50, 50} with size
    // {100, 100} spans 50 to 150 on both axes and tests can reuse those numbers as screen
    // positions. The parent is always the fixture's canvas.
    Button* AddButton(const char* name, Vec2 at, Vec2 size) {
        GameObject* o = GameObject::Create(name, canvas->transform());
        RectTransform* r = o->AddComponent<RectTransform>();
        r->anchorMin = r->anchorMax = r->pivot = {0, 0};
        r->anchoredPosition = at;
        r->sizeDelta = size;
        o->AddComponent<Image>()->SetSprite("RoundedRect");
        Button* b = o->AddComponent<Button>();
        b->OnCreated();
        return b;
    }
    // Two Process calls at one point, pressed and then released, because both a click and the
    // recorded "up" depend on the release.
    void Tap(Vec2 p) {
        EventSystem::Current().Process(true, p);
        EventSystem::Current().Process(false, p);
    }
    Receiver* receiver = nullptr;
    Oxnar::FullScreenInputHandler* fullScreen = nullptr;
    Canvas* canvas = nullptr;
    GraphicRaycaster* raycaster = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(CanvasDispatchTest, PressOnAButtonDoesNotReachTheGame) {
    Tap({100, 100});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(receiver->events.empty());
    // Its edge still counts as the button.
    Tap({150, 50});
    // The point is the lower right corner, x = 50 + 100 and y = 50. The counter runs on from the
    // first tap, hence 2.
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(receiver->events.empty());
}

TEST_F(CanvasDispatchTest, PressOnEmptyScreenReachesTheGame) {
    Tap({300, 600});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(receiver->events, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(fullScreen->ScreenPosition(), Vec2(300, 600));
}

TEST_F(CanvasDispatchTest, PositionsOutsideTheScreenAreIgnored) {
    // Each point lies one unit beyond a different edge of the 540 by 960 screen: left, bottom,
    // right, top.
    for (Vec2 p : {Vec2{-1, 100}, Vec2{100, -1}, Vec2{541, 100}, Vec2{100, 961}}) {
        Tap(p);
        // Read after the release. No object at all may be hit, not even the one with the
        // full-screen handler, which does receive presses on empty parts of the screen.
        RaycastResult none = EventSystem::Current().pointer().pointerCurrentRaycast;
        EXPECT_EQ(none.gameObject, nullptr) << p.x << "," << p.y;
    }
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(receiver->events.empty());
}

TEST_F(CanvasDispatchTest, WhatTheHitTestSkipsLetsThePressThrough) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each works on
        // the button it is handed, which is the one SetUp has just rebuilt.
        void (*change)(Button&);
    };
    const Case cases[] = {
        {"not a raycast target", [](Button& b) { b.GetComponent<Image>()->raycastTarget = false; }},
        {"image disabled", [](Button& b) { b.GetComponent<Image>()->enabled = false; }},
        {"object inactive", [](Button& b) { b.gameObject()->SetActive(false); }},
        {"canvas object inactive", [](Button& b) { b.gameObject()->parent()->SetActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds the scene for each row, so that one row's change and recorded events do not
        // leak into the next. It leaves clicks alone, so the zero expected below covers all rows
        // so far.
        SetUp();
        c.change(*button);
        Tap({100, 100});
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(receiver->events, (std::vector<std::string>{"down", "up"}));
    }
}

TEST_F(CanvasDispatchTest, TopmostElementTakesThePress) {
    int topClicks = 0;
    Button* top = AddButton("Top", {100, 100}, {100, 100});  // drawn after, overlapping 100..150
    top->AddListener([&] { ++topClicks; });
    Tap({125, 125});
    EXPECT_EQ(topClicks, 1);
    EXPECT_EQ(clicks, 0);
    // Below the 100 where the top button starts, so only the first button is under this point.
    Tap({75, 75});
    EXPECT_EQ(clicks, 1);
    // The hit list itself runs topmost first.
    std::vector<RaycastResult> hits;
    PointerEventData e;
    e.position = {125, 125};
    raycaster->Raycast(e, hits);
    // ASSERT rather than EXPECT, because the next lines index both entries and would read past the
    // end of a shorter list.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].gameObject, top->gameObject());
    EXPECT_EQ(hits[1].gameObject, button->gameObject());
}

TEST_F(CanvasDispatchTest, NestedCanvasAboveTakesThePressOnce) {
    // A popup canvas inside the main one, sorted above it, covering the button.
    GameObject* popup = GameObject::Create("Popup", canvas->transform());
    Canvas* inner = popup->AddComponent<Canvas>();
    inner->sortingOrder = 5;
    inner->OnCreated();
    // The popup needs its own raycaster: as the end of this test shows, the outer one does not
    // report elements of the nested canvas.
    popup->AddComponent<GraphicRaycaster>()->OnCreated();
    int popupClicks = 0;
    Button* b = AddButton("Cover", {0, 0}, {540, 960});
    // AddButton creates the cover under the outer canvas, so it is moved into the popup here. Left
    // where it was, it would turn up in the outer hit list that has to be empty below.
    b->gameObject()->SetParent(popup->transform(), false);
    b->AddListener([&] { ++popupClicks; });
    Tap({100, 100});
    EXPECT_EQ(popupClicks, 1);
    EXPECT_EQ(clicks, 0);
    // The outer canvas's hit test does not see the inner canvas's elements.
    std::vector<RaycastResult> hits;
    PointerEventData e;
    // Inside the cover, which spans the whole screen, but outside the fixture's button at 50 to
    // 150, so an entry here could only come from the popup.
    e.position = {300, 600};
    raycaster->Raycast(e, hits);
    EXPECT_TRUE(hits.empty());
}

TEST_F(CanvasDispatchTest, NotInteractableButtonTakesThePressButDoesNotClick) {
    button->SetInteractable(false);
    Tap({100, 100});
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(receiver->events.empty());
    // Checked after the full tap, so neither the press nor the release may replace the disabled
    // tint.
    EXPECT_EQ(button->GetComponent<Image>()->tint, button->disabledColor);
}

TEST_F(CanvasDispatchTest, PressTintsAndReleaseRestores) {
    // Press, move and release are fed one by one instead of through Tap, so that the pressed state
    // can be checked in between.
    EventSystem::Current().Process(true, {100, 100});
    EXPECT_TRUE(button->pressed());
    EXPECT_EQ(button->GetComponent<Image>()->tint, button->pressedColor);
    // Released elsewhere: no click, normal again.
    EventSystem::Current().Process(true, {400, 400});
    EventSystem::Current().Process(false, {400, 400});
    EXPECT_FALSE(button->pressed());
    EXPECT_EQ(button->GetComponent<Image>()->tint, button->normalColor);
    EXPECT_EQ(clicks, 0);
}

TEST_F(CanvasDispatchTest, ToggleFlipsOnClickAndShowsItsMark) {
    GameObject* o = GameObject::Create("Toggle", canvas->transform());
    RectTransform* r = o->AddComponent<RectTransform>();
    // Anchored to the middle of the 540 by 960 screen, which is why the taps go to {270, 480}.
    r->anchorMin = r->anchorMax = {0.5f, 0.5f};
    r->sizeDelta = {80, 80};
    o->AddComponent<Image>();
    GameObject* mark = GameObject::Create("Check", o->transform());
    mark->AddComponent<RectTransform>();
    Image* check = mark->AddComponent<Image>();
    // Keeps the mark out of the hit test, so the tap lands on the toggle's own image beneath it.
    check->raycastTarget = false;
    Toggle* toggle = o->AddComponent<Toggle>();
    // Assigned before OnCreated; the mark is then expected to be hidden before any tap, as the
    // toggle starts off.
    toggle->graphic = check;
    toggle->OnCreated();
    std::vector<bool> heard;
    toggle->AddListener([&](bool on) { heard.push_back(on); });
    EXPECT_FALSE(check->enabled);
    Tap({270, 480});
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(check->enabled);
    Tap({270, 480});
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_TRUE(receiver->events.empty());
}

TEST_F(CanvasDispatchTest, WorldCanvasIsHitWhereTheCameraSeesIt) {
    GameObject* camObject = GameObject::Create("Camera");
    Camera* cam = camObject->AddComponent<Camera>();
    GameObject* w = GameObject::Create("WorldCanvas");
    Canvas* world = w->AddComponent<Canvas>();
    world->renderMode = Canvas::RenderMode::WorldSpace;
    world->worldCamera = cam;
    world->OnCreated();
    w->GetComponent<RectTransform>()->sizeDelta = {400, 400};
    // 5 units ahead, one world unit per 100 canvas units, turned a little.
    w->transform()->SetPosition({0, 0, 5});
    w->transform()->SetLocalScale({0.01f, 0.01f, 0.01f});
    GameObject* item = GameObject::Create("Item", w->transform());
    RectTransform* r = item->AddComponent<RectTransform>();
    r->anchoredPosition = {30, 0};
    r->sizeDelta = {50, 50};
    item->transform()->SetLocalRotation(Quat::AngleAxis(20.0f, Vec3::Up()));
    item->AddComponent<Image>();
    Button* b = item->AddComponent<Button>();
    int worldClicks = 0;
    b->AddListener([&] { ++worldClicks; });
    GraphicRaycaster* worldCaster = w->AddComponent<GraphicRaycaster>();
    worldCaster->OnCreated();

    // The tap point is derived from the item's position, so the layout has to run before that
    // position is read. The offset of 30 canvas units comes to 0.3 world units at scale 0.01.
    world->UpdateLayout();
    Vec3 at = cam->WorldToScreenPoint(item->transform()->position());
    Tap({at.x, at.y});
    EXPECT_EQ(worldClicks, 1);
    // Beside the item: the screen canvas does not cover it either, so the game gets it.
    Vec3 beside = cam->WorldToScreenPoint(item->transform()->position() + Vec3{0.5f, 0, 0});
    Tap({beside.x, beside.y});
    EXPECT_EQ(worldClicks, 1);
    // Exactly one pair: the first tap, on the item, must not have reached the game.
    EXPECT_EQ(receiver->events, (std::vector<std::string>{"down", "up"}));
}

}  // namespace
