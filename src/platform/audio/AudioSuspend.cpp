#include "platform/audio/AudioSuspend.h"

#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdint>

#include "platform/Log.h"
#include "platform/audio/AudioDevice.h"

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

ALCdevice* CurrentDevice() {
    ALCcontext* context = alcGetCurrentContext();
    return context ? alcGetContextsDevice(context) : nullptr;
}

// Calls one of the device-pausing entry points on the current device; false when there is none.
bool CallOnDevice(const char* function) {
    if (!AudioDevice::IsOpen() || AudioDevice::output() == AudioDevice::Output::Loopback)
        return false;
    ALCdevice* device = CurrentDevice();
    if (!device || !alcIsExtensionPresent(device, "ALC_SOFT_pause_device"))
        return false;
    auto call = reinterpret_cast<DeviceCall>(alcGetProcAddress(device, function));
    if (!call)
        return false;
    alcGetError(device);
    call(device);
    return alcGetError(device) == ALC_NO_ERROR;
}

}  // namespace

bool AudioSuspend::Suspend() {
    SuspendState& s = State();
    if (s.suspended)
        return true;
    if (!CallOnDevice("alcDevicePauseSOFT"))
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
    if (!CallOnDevice("alcDeviceResumeSOFT"))
        Log::Warning("Audio: the output could not be resumed");
}

bool AudioSuspend::suspended() {
    return State().suspended;
}
