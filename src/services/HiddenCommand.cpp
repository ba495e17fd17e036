/*
 * Recognises a secret sequence of screen taps and calls onMatch when the latest ones equal the
 * configured code. Once created, the object has loaded the code and joined the event system, which
 * asks it about pointer positions through Raycast. OnPointer counts a held pointer once, turns its
 * position into a digit with Ninth and slides that digit into word_. word_ keeps the length of
 * password_, so the two compare directly after each tap.
 */
#include "services/HiddenCommand.h"

#include <cmath>

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Time.h"
#include "platform/input/EventSystem.h"

namespace Oxnar {

namespace {

// Zero is refused because Ninth uses it for points outside the screen, and such taps are not
// recorded: a code containing 0 could not be entered.
bool IsTapCode(const std::string& code) {
    for (char c : code) {
        if (c < '1' || c > '9')
            return false;
    }
    return !code.empty();
}

}  // namespace

// The event system was given a pointer to this object; registered_ makes this call do nothing when
// OnDestroy has already run.
HiddenCommand::~HiddenCommand() {
    OnDestroy();
}

void HiddenCommand::OnCreated() {
    SetPassword(LoadPassword());
    if (!registered_) {
        EventSystem::Current().AddRaycaster(this);
        registered_ = true;
    }
}

void HiddenCommand::OnDestroy() {
    if (registered_) {
        EventSystem::Current().RemoveRaycaster(this);
        registered_ = false;
    }
}

std::string HiddenCommand::LoadPassword() {
    const std::optional<std::string> text = Resources::TryLoadText(kResourcePath);
    if (!text) {
        Log::Error(std::string("HiddenCommand: \"") + kResourcePath + "\" is missing; the tap code is off");
        return {};
    }
    std::string error;
    // The text holds the code: an error names the place in it, never what was read there.
    const std::optional<Json> j = ParseJson(*text, error, kMaxJsonDepth, JsonErrorDetail::WithoutText);
    if (!j) {
        Log::Error(std::string("HiddenCommand: \"") + kResourcePath + "\" is not JSON (" + error +
                   "); the tap code is off");
        return {};
    }
    if (!j->is_object() || !j->contains("password") || !(*j)["password"].is_string()) {
        Log::Error(std::string("HiddenCommand: \"") + kResourcePath +
                   "\" needs a string field password; the tap code is off");
        return {};
    }
    std::string code = (*j)["password"].get<std::string>();
    if (!IsTapCode(code)) {
        Log::Error(std::string("HiddenCommand: the password in \"") + kResourcePath +
                   "\" must be digits 1 to 9; the tap code is off");
        return {};
    }
    return code;
}

void HiddenCommand::SetPassword(const std::string& code) {
    password_ = code.empty() ? std::string(kUnmatchablePassword) : code;
    // Blanks equal no digit, so a match needs as many new taps as the code has digits.
    word_.assign(password_.size(), ' ');
    down_ = false;
}

int HiddenCommand::Ninth(Vec2 position, int screenWidth, int screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0)
        return 0;
    const float col = std::floor(position.x * 3.0f / static_cast<float>(screenWidth));
    const float row = std::floor(position.y * 3.0f / static_cast<float>(screenHeight));
    // Written as a negation so that NaN is refused too, before the casts to int.
    if (!(col >= 0.0f && col <= 2.0f && row >= 0.0f && row <= 2.0f))
        return 0;
    // On a 1080x1920 screen a tap at (900, 1000) gives col 2 and row 1, hence 6.
    return 1 + static_cast<int>(col) + 3 * static_cast<int>(row);
}

void HiddenCommand::OnPointer(bool pressed, Vec2 position, int screenWidth, int screenHeight) {
    if (down_) {
        down_ = pressed;
        return;
    }
    if (pressed) {
        const int ninth = Ninth(position, screenWidth, screenHeight);
        if (ninth != 0) {
            // With the code 1397, "5139" followed by a tap on 7 becomes "1397" and fires.
            word_.erase(0, 1);
            word_.push_back(static_cast<char>('0' + ninth));
            if (word_ == password_ && onMatch)
                onMatch();
        }
    }
    down_ = pressed;
}

void HiddenCommand::Raycast(PointerEventData& e, std::vector<RaycastResult>& hits) {
    (void)hits;  // never a hit
    if (!EventSystem::Current().IsPointerDown())
        down_ = false;  // a new press: the previous one has ended
    // No release is passed on from here; clearing down_ above is what lets the next press count.
    OnPointer(true, e.position, Screen::width(), Screen::height());
}

}  // namespace Oxnar
