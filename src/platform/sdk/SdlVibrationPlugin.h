#pragma once

#include "platform/sdk/IVibrationPlugin.h"

struct _SDL_Haptic;

// Vibration through SDL's haptics on the first device that can rumble. Without one every pulse is a logged
// no-op (logged once, so steady play does not fill the log).
class SdlVibrationPlugin : public IVibrationPlugin {
public:
    SdlVibrationPlugin() = default;
    ~SdlVibrationPlugin() override;
    SdlVibrationPlugin(const SdlVibrationPlugin&) = delete;
    SdlVibrationPlugin& operator=(const SdlVibrationPlugin&) = delete;

    bool HasVibrator() override;
    void Vibrate(int milliseconds) override;

private:
    void Open();

    bool opened_ = false;
    bool subsystemStarted_ = false;
    bool noDeviceLogged_ = false;
    _SDL_Haptic* haptic_ = nullptr;
};
