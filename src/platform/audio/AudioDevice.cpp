/*
 * Owns the process's one OpenAL device and context, held in a single static state that the methods
 * share. Opening runs PrepareDrivers, which may settle the driver list, then opens the device,
 * then calls MakeContext, which makes the context current and raises the generation. When the
 * default open fails, the output becomes Unavailable and EnsureOpen refuses at once from then on,
 * until a loopback device has been opened in its place. Holders of AL handles compare generation
 * numbers to learn that their device is gone.
 */
#include "platform/audio/AudioDevice.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/Log.h"
#include "platform/audio/AlExt.h"

namespace {

struct DeviceState {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    AudioDevice::Output output = AudioDevice::Output::Closed;
    int sampleRate = 0;
    // Goes up on each successful open and on each Close, even one with nothing open, so swapping
    // an open device for a loopback one moves it by two.
    std::uint32_t generation = 0;
    bool driversPrepared = false;
    // Set only when the trial open failed. A null driver named by the user leaves it false, and
    // the output is then reported as Default.
    bool nullDriverChosen = false;
    bool reportedUnavailable = false;
    std::vector<float> rendered;
};

DeviceState& State() {
    static DeviceState state;
    return state;
}

// Whether the default output opens, tried in a child process: OpenAL Soft picks its backend once per process,
// at its first call, so the null backend has to be chosen before this process touches OpenAL at all.
bool DefaultOutputOpensInChild() {
    pid_t pid = fork();
    if (pid < 0)
        return true;  // cannot tell; let the real open decide
    if (pid == 0) {
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0)
            dup2(devNull, STDERR_FILENO);  // the backends complain loudly when there is no card
        ALCdevice* device = alcOpenDevice(nullptr);
        bool ok = device != nullptr;
        if (device)
            alcCloseDevice(device);
        // _exit skips the exit handlers inherited from the parent, among them AudioDevice::Close,
        // which was registered before the fork.
        _exit(ok ? 0 : 1);
    }
    // A backend that hangs for more than five seconds counts as no output, so start-up cannot
    // block forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Collects the killed child, which would otherwise stay behind as a zombie process.
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child that crashed inside a backend did not exit normally, so it counts as a failed open
    // too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs once, before the first OpenAL call of the process. A driver list set by the user is left alone.
void PrepareDrivers() {
    DeviceState& s = State();
    if (s.driversPrepared)
        return;
    s.driversPrepared = true;
    std::atexit(AudioDevice::Close);  // close before OpenAL Soft's own clean-up complains
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    // An empty variable counts as unset, and the trial open still runs.
    if (drivers && *drivers)
        return;
    if (DefaultOutputOpensInChild())
        return;
    setenv("ALSOFT_DRIVERS", "null", 1);
    s.nullDriverChosen = true;
}

// Needs s.device to be open and takes charge of it: on failure the device is closed and cleared
// here, so callers only have to report.
bool MakeContext(DeviceState& s, const ALCint* attributes) {
    s.context = alcCreateContext(s.device, attributes);
    if (!s.context || !alcMakeContextCurrent(s.context)) {
        if (s.context)
            alcDestroyContext(s.context);
        s.context = nullptr;
        alcCloseDevice(s.device);
        s.device = nullptr;
        return false;
    }
    ALCint rate = 0;
    // The rate is read back because the device may not run at the one asked for;
    // RenderLoopbackSeconds counts its frames with this value.
    alcGetIntegerv(s.device, ALC_FREQUENCY, 1, &rate);
    s.sampleRate = rate;
    ++s.generation;
    return true;
}

void ReportUnavailable(DeviceState& s, const char* what) {
    s.output = AudioDevice::Output::Unavailable;
    if (s.reportedUnavailable)
        return;
    s.reportedUnavailable = true;
    Log::Errorf("Audio: {}; sounds are off", what);
}

using LoopbackOpenFn = ALCdevice*(ALC_APIENTRY*)(const ALCchar*);
using RenderSamplesFn = void(ALC_APIENTRY*)(ALCdevice*, ALCvoid*, ALCsizei);

RenderSamplesFn RenderSamples() {
    // Looked up on the first call and kept for the process. It can be null, so RenderLoopback
    // tests it before use.
    static auto fn = reinterpret_cast<RenderSamplesFn>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    return fn;
}

}  // namespace

bool AudioDevice::EnsureOpen() {
    DeviceState& s = State();
    // A context of either kind will do: with a loopback device open, sources play on that and the
    // default output is not touched.
    if (s.context)
        return true;
    if (s.output == Output::Unavailable)
        return false;
    PrepareDrivers();
    s.device = alcOpenDevice(nullptr);
    if (!s.device || !MakeContext(s, nullptr)) {
        ReportUnavailable(s, "no output device could be opened");
        return false;
    }
    if (s.nullDriverChosen) {
        s.output = Output::Null;
        Log::Info("Audio: no sound output device; playing on the null output (silent)");
    } else {
        s.output = Output::Default;
        Log::Infof("Audio: playing on \"{}\" at {} Hz", alcGetString(s.device, ALC_DEVICE_SPECIFIER),
                   s.sampleRate);
    }
    return true;
}

bool AudioDevice::OpenLoopback(int sampleRate) {
    // The old device goes first, so a failure further down leaves no device open at all.
    Close();
    DeviceState& s = State();
    PrepareDrivers();
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        Log::Error("Audio: the loopback device is not available");
        return false;
    }
    auto open = reinterpret_cast<LoopbackOpenFn>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    s.device = open ? open(nullptr) : nullptr;
    if (!s.device) {
        Log::Error("Audio: the loopback device could not be opened");
        return false;
    }
    // Pairs of key and value, ended by 0. Mono float has to match the buffer in RenderLoopback,
    // which holds one float per frame.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_MONO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 sampleRate,
                                 0};
    if (!MakeContext(s, attributes)) {
        Log::Error("Audio: the loopback device has no context");
        return false;
    }
    s.output = Output::Loopback;
    return true;
}

void AudioDevice::RenderLoopback(int frames) {
    DeviceState& s = State();
    if (s.output != Output::Loopback || frames <= 0 || !RenderSamples())
        return;
    s.rendered.resize(static_cast<std::size_t>(frames));
    RenderSamples()(s.device, s.rendered.data(), frames);
}

void AudioDevice::RenderLoopbackSeconds(double seconds) {
    // Rounds to the nearest frame: 0.25 s at 22050 Hz is 5512.5, which gives 5513. With no device
    // the rate is 0, and RenderLoopback ignores the 0 frames.
    RenderLoopback(static_cast<int>(seconds * State().sampleRate + 0.5));
}

const std::vector<float>& AudioDevice::LastRendered() {
    return State().rendered;
}

void AudioDevice::Close() {
    DeviceState& s = State();
    if (s.context) {
        // The context must stop being current before it is destroyed, and it must be gone before
        // its device is closed.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(s.context);
        s.context = nullptr;
    }
    if (s.device) {
        alcCloseDevice(s.device);
        s.device = nullptr;
    }
    // Unavailable outlasts Close, so a failed open is not tried again with each new sound.
    if (s.output != Output::Unavailable)
        s.output = Output::Closed;
    s.sampleRate = 0;
    ++s.generation;
}

AudioDevice::Output AudioDevice::output() {
    return State().output;
}

const char* AudioDevice::OutputName(Output output) {
    switch (output) {
        case Output::Closed:
            return "closed";
        case Output::Default:
            return "default";
        case Output::Null:
            return "null";
        case Output::Loopback:
            return "loopback";
        case Output::Unavailable:
            return "unavailable";
    }
    return "unknown";
}

bool AudioDevice::IsOpen() {
    return State().context != nullptr;
}

int AudioDevice::sampleRate() {
    return State().sampleRate;
}

std::uint32_t AudioDevice::generation() {
    return State().generation;
}
