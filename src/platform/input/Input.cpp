/*
 * Keeps one back-key flag that each BeginFrame overwrites, so presses never accumulate.
 */
#include "platform/input/Input.h"

namespace {
bool backKeyDown = false;
}  // namespace

bool Input::GetBackKeyDown() {
    return backKeyDown;
}

void Input::BeginFrame(bool backPressed) {
    backKeyDown = backPressed;
}

void Input::Reset() {
    backKeyDown = false;
}
