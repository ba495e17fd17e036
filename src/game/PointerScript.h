#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Vec2.h"

// Scripted pointer events for the level editor (headless runs, tests, screenshots): a JSON array of steps,
// one frame each unless said otherwise, screen pixels from the bottom left:
//   [x, y]                  the pointer is down at (x, y) for one frame
//   {"up": N}               the pointer is up for N frames (1 when N is left out)
//   {"click": "Save"}       press on the centre of the named button for one frame, release the next; right
//                           after a point, a frame with the pointer up comes first (the stroke's release),
//                           so the click is a press of its own
//   {"until": "balanced"}   the pointer stays up until the editor reports the condition ("balanced": the
//                           figures of the last save are in; "drawing": back in the drawing view)
class PointerScript {
public:
    struct Step {
        enum class Kind { Down, Up, Click, Until };
        Kind kind = Kind::Up;
        Vec2 position{};
        int frames = 1;
        std::string name;  // the button of a click or the condition of an until
    };
    // What the script asks of its host each frame.
    struct Frame {
        bool pointerDown = false;
        Vec2 position{};
        bool ended = false;
    };
    // Answers for clicks and waits: a button's centre (false when there is no such button) and whether a
    // condition holds.
    struct Host {
        virtual ~Host() = default;
        virtual bool ButtonCentre(const std::string& name, Vec2& centre) const = 0;
        virtual bool ConditionHolds(const std::string& condition) const = 0;
    };

    // None, with error naming the step, when the text is not such an array.
    static std::optional<PointerScript> Parse(std::string_view text, std::string& error);
    static std::optional<PointerScript> LoadFile(const std::string& path, std::string& error);

    // The pointer for the next frame. A click on a button that does not exist is skipped, with error set.
    Frame Next(const Host& host, std::string& error);
    bool Ended() const { return next_ >= steps_.size(); }
    const std::vector<Step>& steps() const { return steps_; }

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
    int frameInStep_ = 0;
    Vec2 last_{};
    bool lastDown_ = false;
};
