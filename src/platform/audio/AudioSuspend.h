#pragma once

// Holds the whole audio output while the app is in the background: the device stops mixing, every source
// keeps its state and position, and Resume carries on exactly where playback stood. Sources started or
// stopped meanwhile keep their new state. Without an open device, on the loopback device (it mixes only
// when asked to) or on a driver without device pausing, both calls do nothing.
class AudioSuspend {
public:
    // True when the device is now held.
    static bool Suspend();
    static void Resume();
    static bool suspended();
};
