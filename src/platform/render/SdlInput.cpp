/*
 * Reduces a stream of SDL events to one pointer state and a few flags per poll. SetSizes supplies
 * the sizes that mouse and finger positions are scaled by, BeginPoll applies what earlier polls
 * left waiting, and Handle then sorts each new event. Presses and releases meet in Edge, which
 * applies the first of a poll and queues the rest; Move follows the same queue. events.pointerDown
 * must keep its value between polls, since BeginPoll compares waiting entries with it.
 */
#include "platform/render/SdlInput.h"

#include <SDL.h>

// Positions already queued are in pixels and keep the old scale; later events use the new sizes.
void SdlInput::SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
    drawableWidth_ = drawableWidth;
    drawableHeight_ = drawableHeight;
}

Vec2 SdlInput::WindowToPixels(float x, float y, int windowWidth, int windowHeight, int drawableWidth,
                              int drawableHeight) {
    // A size of 0 gives scale 1 instead of a division by zero. With an 800x600 window over
    // 1600x1200 pixels both scales are 2, and the point (100, 50) becomes (200, 1100).
    float sx = windowWidth > 0 ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth) : 1.0f;
    float sy =
        windowHeight > 0 ? static_cast<float>(drawableHeight) / static_cast<float>(windowHeight) : 1.0f;
    return {x * sx, static_cast<float>(drawableHeight) - y * sy};
}

Vec2 SdlInput::MousePixels(int x, int y) const {
    return WindowToPixels(static_cast<float>(x), static_cast<float>(y), windowWidth_, windowHeight_,
                          drawableWidth_, drawableHeight_);
}

// Finger positions come normalised to 0..1 over the window, from the top left.
Vec2 SdlInput::FingerPixels(float x, float y) const {
    return {x * static_cast<float>(drawableWidth_), (1.0f - y) * static_cast<float>(drawableHeight_)};
}

void SdlInput::BeginPoll(WindowEvents& events) {
    // Waiting moves apply at once; the first waiting press or release ends this poll's share.
    edgeThisPoll_ = false;
    while (!pendingEdges_.empty() && !edgeThisPoll_) {
        const PointerEdge next = pendingEdges_.front();
        pendingEdges_.pop_front();
        // An entry with the same down state is a move and lets the loop go on; a change of state
        // ends it. After a press and release in one poll, the release is applied here in the next.
        edgeThisPoll_ = next.down != events.pointerDown;
        events.pointerDown = next.down;
        events.pointerPosition = next.position;
    }
}

void SdlInput::Press(WindowEvents& events, Vec2 position) {
    Edge(events, true, position);
}

void SdlInput::Release(WindowEvents& events, Vec2 position) {
    Edge(events, false, position);
}

void SdlInput::Edge(WindowEvents& events, bool down, Vec2 position) {
    // Anything already waiting must come first, so a new edge joins the end of the queue instead
    // of overtaking it.
    if (edgeThisPoll_ || !pendingEdges_.empty()) {
        pendingEdges_.push_back({down, position});
        return;
    }
    events.pointerDown = down;
    events.pointerPosition = position;
    edgeThisPoll_ = true;
}

// A move after this poll's press or release belongs after it: it waits, so the edge keeps its own position.
void SdlInput::Move(WindowEvents& events, Vec2 position) {
    // A run of moves after an applied edge adds one entry: the first is queued with the down state
    // unchanged, so BeginPoll takes it as a move, and later ones overwrite its position.
    if (!pendingEdges_.empty())
        pendingEdges_.back().position = position;
    else if (edgeThisPoll_)
        pendingEdges_.push_back({events.pointerDown, position});
    else
        events.pointerPosition = position;
}

// The later of two opposite edges in one poll is the state the app is left in.
void SdlInput::SetFocus(WindowEvents& events, bool focused) {
    events.focusGained = focused;
    events.focusLost = !focused;
}

bool SdlInput::HandleWindowEvent(const SDL_WindowEvent& w, WindowEvents& events) {
    switch (w.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            SetFocus(events, false);
            return false;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            SetFocus(events, true);
            return false;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            events.resized = true;
            return true;
        default:
            return false;
    }
}

bool SdlInput::Handle(const SDL_Event& e, WindowEvents& events) {
    switch (e.type) {
        case SDL_QUIT:
            events.quit = true;
            break;
        case SDL_WINDOWEVENT:
            return HandleWindowEvent(e.window, events);
        case SDL_APP_WILLENTERBACKGROUND:
            SetFocus(events, false);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            SetFocus(events, true);
            break;
        case SDL_KEYDOWN:
            // Key repeats are skipped, so holding the key counts as one press. SDLK_AC_BACK is the
            // Android back button.
            if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
                events.backPressed = true;
            break;
        // Mouse events that SDL makes up from touches are skipped: the finger events carry them.
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                Press(events, MousePixels(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                Release(events, MousePixels(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                Move(events, MousePixels(e.motion.x, e.motion.y));
            break;
        case SDL_FINGERDOWN:
            // A negative value means no finger is tracked. A second finger is ignored while the
            // first is down, and its motion and lift fail the id checks below.
            if (touchFinger_ < 0) {
                touchFinger_ = static_cast<long long>(e.tfinger.fingerId);
                Press(events, FingerPixels(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_FINGERMOTION:
            if (touchFinger_ == static_cast<long long>(e.tfinger.fingerId)) {
                Move(events, FingerPixels(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_FINGERUP:
            if (touchFinger_ == static_cast<long long>(e.tfinger.fingerId)) {
                touchFinger_ = -1;
                Release(events, FingerPixels(e.tfinger.x, e.tfinger.y));
            }
            break;
        default:
            break;
    }
    return false;
}
