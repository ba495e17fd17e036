#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/input/PointerEventData.h"

namespace Oxnar {

// The hidden tap code that opens the debug tools: the screen is cut into ninths numbered like a keypad
// (bottom-left 1, bottom-right 3, top-right 9) and the last taps are compared with the code. It is a hit-test
// module of the event system that never reports a hit, so it blocks nothing. The code is configuration, read
// from the resource "Config/HiddenCommand" ({"password": "1397"}); it is never logged.
class HiddenCommand : public Component, public IRaycaster {
public:
    static constexpr const char* kResourcePath = "Config/HiddenCommand";
    // Stands in for a missing code: no tap sequence yields a character that is not a digit.
    static constexpr const char* kUnmatchablePassword = "-";

    ~HiddenCommand() override;

    // Reads the code from configuration and joins the event system.
    void OnCreated() override;
    void OnDestroy() override;

    // Sets the code (digits 1 to 9; empty: never fires) and forgets earlier taps.
    void SetPassword(const std::string& code);
    // The code in the configuration resource, or "" (logged) when it is missing or not digits 1 to 9.
    static std::string LoadPassword();

    // The pointer as the event system sees it: pressed and its position in pixels from the bottom left, on a
    // screen of the given size.
    void OnPointer(bool pressed, Vec2 position, int screenWidth, int screenHeight);

    // IRaycaster: asked about the pointer only while it is down (and in the frame it is released), so a
    // press that the event system reports as new ends the previous one.
    void Raycast(PointerEventData& e, std::vector<RaycastResult>& hits) override;
    int SortPriority() const override { return 1 << 30; }

    // The 1-based ninth under a point, or 0 outside the screen.
    static int Ninth(Vec2 position, int screenWidth, int screenHeight);

    const std::string& word() const { return word_; }

    std::function<void()> onMatch;

private:
    std::string password_ = kUnmatchablePassword;
    std::string word_ = " ";
    bool down_ = false;
    bool registered_ = false;
};

}  // namespace Oxnar
