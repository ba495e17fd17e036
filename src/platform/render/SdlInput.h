#pragma once

#include <deque>

#include "platform/IWindow.h"
#include "platform/Vec2.h"

union SDL_Event;
struct SDL_WindowEvent;

// Turns SDL events into the app loop's WindowEvents: the left mouse button or the first finger is the
// pointer, in drawable pixels from the bottom left; focus, size and quit become flags. The pointer changes
// state at most once per poll: further presses and releases of the same poll wait for the next polls, one
// per poll, so no press or release is ever lost (a quick click, or a release followed at once by a press
// elsewhere, as when a stroke ends and a button is pressed within one frame).
class SdlInput {
public:
    // The window in points and its drawable area in pixels (they differ on high-density screens).
    void SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
    // Call once per poll before the events of that poll.
    void BeginPoll(WindowEvents& events);
    // One event; returns true when the window's size changed (the caller reads the new sizes).
    bool Handle(const SDL_Event& e, WindowEvents& events);

    // Window coordinates (points from the top left) to drawable pixels from the bottom left.
    static Vec2 WindowToPixels(float x, float y, int windowWidth, int windowHeight, int drawableWidth,
                               int drawableHeight);

private:
    bool HandleWindowEvent(const SDL_WindowEvent& w, WindowEvents& events);
    static void SetFocus(WindowEvents& events, bool focused);
    void Press(WindowEvents& events, Vec2 position);
    void Release(WindowEvents& events, Vec2 position);
    // A press (down) or release at position: applied now when it is this poll's first, else queued.
    void Edge(WindowEvents& events, bool down, Vec2 position);
    // The pointer moved: the position of the latest state, applied or queued (after an edge of this poll).
    void Move(WindowEvents& events, Vec2 position);
    Vec2 MousePixels(int x, int y) const;
    Vec2 FingerPixels(float x, float y) const;

    int windowWidth_ = 0, windowHeight_ = 0;
    int drawableWidth_ = 0, drawableHeight_ = 0;
    long long touchFinger_ = -1;
    struct PointerEdge {
        bool down;
        Vec2 position;
    };
    bool edgeThisPoll_ = false;
    std::deque<PointerEdge> pendingEdges_;
};
