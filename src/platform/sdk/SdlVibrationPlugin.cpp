/*
 * Plays vibration pulses through SDL haptics, opening the device lazily. HasVibrator and Vibrate
 * both go through Open, which runs its search once and leaves haptic_ null when nothing usable is
 * found; the destructor undoes just what Open achieved.
 */
#include "platform/sdk/SdlVibrationPlugin.h"

#include <SDL.h>

#include "platform/Log.h"

// The device is closed before the subsystem it belongs to is shut down.
SdlVibrationPlugin::~SdlVibrationPlugin() {
    if (haptic_)
        SDL_HapticClose(haptic_);
    if (subsystemStarted_)
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void SdlVibrationPlugin::Open() {
    if (opened_)
        return;
    // Set before the checks below, so a failed attempt is final and later pulses do not repeat the
    // search.
    opened_ = true;
    // Without a window (headless runs, tests) there is no player to feel a pulse, and starting SDL's device
    // threads there would only disturb the run.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        Log::Info("Vibration: no window, haptics off");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
        Log::Info(std::string("Vibration: no haptics (") + SDL_GetError() + ")");
        return;
    }
    subsystemStarted_ = true;
    for (int i = 0; i < SDL_NumHaptics() && !haptic_; ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h)
            continue;
        // A device is kept only if its rumble also initialises; otherwise it is closed and the
        // loop tries the next.
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
            haptic_ = h;
        } else {
            SDL_HapticClose(h);
        }
    }
}

bool SdlVibrationPlugin::HasVibrator() {
    Open();
    return haptic_ != nullptr;
}

void SdlVibrationPlugin::Vibrate(int milliseconds) {
    Open();
    if (!haptic_) {
        if (!noDeviceLogged_) {
            noDeviceLogged_ = true;
            Log::Infof("Vibration: no vibrator, {} ms pulse not played", milliseconds);
        }
        return;
    }
    // A negative length becomes 0; cast directly to Uint32, -1 would turn into 4294967295 ms.
    if (SDL_HapticRumblePlay(haptic_, 1.0f, static_cast<Uint32>(milliseconds > 0 ? milliseconds : 0)) != 0)
        Log::Error(std::string("Vibration: rumble failed: ") + SDL_GetError());
}
