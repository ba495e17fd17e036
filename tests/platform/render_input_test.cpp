/*
 * Feeds hand-made SDL events to an SdlInput and checks the pointer state and window flags it
 * reports, with no window opened. Each poll is one BeginPoll followed by a Handle call per event,
 * and both write to a WindowEvents that the test then reads. The input remembers the held button
 * or finger and the edges not yet reported, so what one poll shows can depend on events from
 * earlier ones. Positions go in as window points or finger fractions from the top left and come
 * out as drawable pixels from the bottom left.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/render/SdlInput.h"

namespace {

// The defaults give a left button from a mouse whose id is not SDL_TOUCH_MOUSEID, so a call
// without them stands for a real left click.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window, so x and y run from 0 to 1 here, unlike
// the mouse helpers' window points.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event WindowEvent(Uint8 kind) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    return e;
}

class RenderInputTest : public ::testing::Test {
protected:
    // Two pixels per point on both axes, so a mouse at (100, 200) must come out at (200, 1920 -
    // 400) = (200, 1520).
    void SetUp() override { input.SetSizes(540, 960, 1080, 1920); }  // a high-density screen
    void Poll(std::initializer_list<SDL_Event> list) {
        // BeginPoll has to run even when the list is empty: Poll({}) is how the tests let a
        // waiting press or release come through.
        input.BeginPoll(ev);
        for (const SDL_Event& e : list)
            input.Handle(e, ev);
    }
    // Both objects live for the whole test, so a button pressed in one Poll is still held in the
    // next.
    SdlInput input;
    WindowEvents ev;
};

TEST(RenderInputConversionTest, WindowPointsBecomePixelsFromTheBottomLeft) {
    struct Case {
        float x, y;
        int ww, wh, dw, dh;
        Vec2 expected;
    } cases[] = {
        {0, 0, 540, 960, 540, 960, {0, 960}},           // top left
        {540, 960, 540, 960, 540, 960, {540, 0}},       // bottom right
        {100, 200, 540, 960, 1080, 1920, {200, 1520}},  // drawable pixels are twice the points
        {10, 10, 0, 0, 540, 960, {10, 950}},            // no size yet: no division by zero
    };
    // With a window size of 0 the point is taken as a pixel already: (10, 10) on a 960 high
    // drawable gives (10, 950).
    for (const Case& c : cases) {
        Vec2 p = SdlInput::WindowToPixels(c.x, c.y, c.ww, c.wh, c.dw, c.dh);
        EXPECT_FLOAT_EQ(p.x, c.expected.x);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
    }
}

TEST_F(RenderInputTest, LeftButtonDragIsThePointer) {
    Poll({MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200)});
    EXPECT_TRUE(ev.pointerDown);
    EXPECT_EQ(ev.pointerPosition, Vec2(200, 1520));
    // Only the last motion of a poll shows: (120, 220) becomes (240, 1920 - 440).
    Poll({MouseMotion(110, 210), MouseMotion(120, 220)});
    EXPECT_TRUE(ev.pointerDown);
    EXPECT_EQ(ev.pointerPosition, Vec2(240, 1480));
    Poll({MouseButton(SDL_MOUSEBUTTONUP, 130, 230)});
    EXPECT_FALSE(ev.pointerDown);
    EXPECT_EQ(ev.pointerPosition, Vec2(260, 1460));
    // Other buttons and touch-made mouse events do not press.
    Poll({MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT),
          MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)});
    EXPECT_FALSE(ev.pointerDown);
}

TEST_F(RenderInputTest, QuickClickWithinOnePollIsSeenDownThenUp) {
    // Reporting just the final state would lose the click, so the release waits for the next poll
    // and keeps its own position, x = 12 becoming 24.
    Poll({MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10), MouseButton(SDL_MOUSEBUTTONUP, 12, 10)});
    EXPECT_TRUE(ev.pointerDown);
    Poll({});
    EXPECT_FALSE(ev.pointerDown);
    EXPECT_EQ(ev.pointerPosition, Vec2(24, 1900));
}

// A stroke released and a button pressed within one poll, then the button released: up, down at the button,
// up, one per poll, so the stroke ends where it was released and the button gets its whole click.
TEST_F(RenderInputTest, EveryPressAndReleaseOfOnePollIsSeenInTurn) {
    Poll({MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10)});
    // One release is due first, since the button was held from the poll before. The second press
    // and release then take a poll each, and motions keep their place between them.
    Poll({MouseMotion(50, 50), MouseButton(SDL_MOUSEBUTTONUP, 50, 50), MouseMotion(400, 900),
          MouseButton(SDL_MOUSEBUTTONDOWN, 400, 900), MouseButton(SDL_MOUSEBUTTONUP, 402, 900)});
    EXPECT_FALSE(ev.pointerDown);
    EXPECT_EQ(ev.pointerPosition, Vec2(100, 1820)) << "the release, where the stroke ended";
    Poll({});
    EXPECT_TRUE(ev.pointerDown);
    EXPECT_EQ(ev.pointerPosition, Vec2(800, 120));
    // This motion arrives while a release still waits, so it must queue behind it; applied at
    // once, it would move the release from (804, 120) to (806, 118).
    Poll({MouseMotion(403, 901)});
    EXPECT_FALSE(ev.pointerDown);
    EXPECT_EQ(ev.pointerPosition, Vec2(804, 120)) << "the button's release where it happened";
    Poll({});
    EXPECT_FALSE(ev.pointerDown);
    EXPECT_EQ(ev.pointerPosition, Vec2(806, 118)) << "then the motion that came after it";
    // Without edges waiting, motion applies in its own poll.
    Poll({MouseMotion(410, 905)});
    EXPECT_EQ(ev.pointerPosition, Vec2(820, 110));
}

TEST_F(RenderInputTest, FirstFingerIsThePointerOthersAreIgnored) {
    Poll({Finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f)});
    EXPECT_TRUE(ev.pointerDown);
    EXPECT_EQ(ev.pointerPosition, Vec2(270, 1440));
    // Finger 7 is still down, so finger 8 may neither move the pointer nor end the press when it
    // lifts.
    Poll({Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), Finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f),
          Finger(SDL_FINGERUP, 8, 0.8f, 0.8f)});
    EXPECT_TRUE(ev.pointerDown);
    EXPECT_EQ(ev.pointerPosition, Vec2(270, 1440));
    // Fractions scale by the drawable size: 0.5 of 1080 by 1920 is (540, 960), the same from top
    // or bottom.
    Poll({Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f), Finger(SDL_FINGERUP, 7, 0.5f, 0.5f)});
    EXPECT_FALSE(ev.pointerDown);
    EXPECT_EQ(ev.pointerPosition, Vec2(540, 960));
}

TEST_F(RenderInputTest, WindowEventsBecomeFlags) {
    input.BeginPoll(ev);
    // Handle returns true for the size change below and false for a lost focus. The lost flag is
    // checked before the gain is sent, because a later opposite edge in the same poll replaces it.
    EXPECT_FALSE(input.Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), ev));
    EXPECT_TRUE(ev.focusLost);
    input.Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), ev);
    EXPECT_TRUE(ev.focusGained);
    EXPECT_TRUE(input.Handle(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), ev));
    EXPECT_TRUE(ev.resized);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    input.Handle(quit, ev);
    EXPECT_TRUE(ev.quit);
}

// Opposite focus edges within one poll (a quick switch away and back, or back and away) leave the state of
// the later one, so the app is never left paused in the foreground or running in the background.
TEST_F(RenderInputTest, OnlyTheLaterOfTwoFocusEdgesInOnePollIsReported) {
    SDL_Event background{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_Event foreground{};
    foreground.type = SDL_APP_DIDENTERFOREGROUND;
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        bool lost;
        bool gained;
    };
    const Case cases[] = {
        {"focus lost then gained",
         {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
         false,
         true},
        {"restored then minimised",
         {WindowEvent(SDL_WINDOWEVENT_RESTORED), WindowEvent(SDL_WINDOWEVENT_MINIMIZED)},
         true,
         false},
        {"minimised, focus lost",
         {WindowEvent(SDL_WINDOWEVENT_MINIMIZED), WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)},
         true,
         false},
        {"background then foreground", {background, foreground}, false, true},
        {"foreground then background", {foreground, background}, true, false},
    };
    for (const Case& c : cases) {
        // The flags start fresh for each case, while the input is shared by all of them.
        WindowEvents events;
        input.BeginPoll(events);
        for (const SDL_Event& e : c.events)
            input.Handle(e, events);
        EXPECT_EQ(events.focusLost, c.lost) << c.name;
        EXPECT_EQ(events.focusGained, c.gained) << c.name;
    }
}

}  // namespace
