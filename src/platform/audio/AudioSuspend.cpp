#include "platform/audio/AudioSuspend.h"

#include <cstdint>

#include "platform/Log.h"
#include "platform/audio/AlExt.h"
#include "platform/audio/AudioDevice.h"

#if defined(__EMSCRIPTEN__)
#include "platform/web/BrowserPage.h"
#endif

namespace {

struct SuspendState {
    bool suspended = false;
    std::uint32_t generation = 0;  // of the device that was held
};

SuspendState& State() {
    static SuspendState state;
    return state;
}

using DeviceCall = void(ALC_APIENTRY*)(ALCdevice*);

#if !defined(__EMSCRIPTEN__)
ALCdevice* CurrentDevice() {
    ALCcontext* context = alcGetCurrentContext();
    return context ? alcGetContextsDevice(context) : nullptr;
}
#endif

// Holds or lets go of the open output device; false when there is none to hold.
bool SetDeviceHeld(bool held) {
    if (!AudioDevice::IsOpen() || AudioDevice::output() == AudioDevice::Output::Loopback)
        return false;
#if defined(__EMSCRIPTEN__)
    // Emscripten's OpenAL has no device pausing: the page's Web Audio context is held instead.
    BrowserPage::SetAudioRunning(!held);
    return true;
#else
    const char* function = held ? "alcDevicePauseSOFT" : "alcDeviceResumeSOFT";
    ALCdevice* device = CurrentDevice();
    if (!device || !alcIsExtensionPresent(device, "ALC_SOFT_pause_device"))
        return false;
    auto call = reinterpret_cast<DeviceCall>(alcGetProcAddress(device, function));
    if (!call)
        return false;
    alcGetError(device);
    call(device);
    return alcGetError(device) == ALC_NO_ERROR;
#endif
}

}  // namespace

bool AudioSuspend::Suspend() {
    SuspendState& s = State();
    if (s.suspended)
        return true;
    if (!SetDeviceHeld(true))
        return false;
    s.suspended = true;
    s.generation = AudioDevice::generation();
    return true;
}

void AudioSuspend::Resume() {
    SuspendState& s = State();
    if (!s.suspended)
        return;
    s.suspended = false;
    // A device opened since then was never held.
    if (s.generation != AudioDevice::generation())
        return;
    if (!SetDeviceHeld(false))
        Log::Warning("Audio: the output could not be resumed");
}

bool AudioSuspend::suspended() {
    return State().suspended;
}
