#pragma once

// Keys the game asks about besides the pointer. The back key is the phone's back button; on the desktop
// Escape stands in for it.
class Input {
public:
    // True during the one frame after the back key went down (key repeat does not count).
    static bool GetBackKeyDown();

    // The app loop: the back key went down in the poll that started this frame.
    static void BeginFrame(bool backPressed);
    static void Reset();
};
