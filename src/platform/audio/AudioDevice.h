#pragma once

#include <cstdint>
#include <vector>

// The process's one OpenAL output. The sources and clips open it on first use. With no sound card the default
// output cannot be opened; the device then falls back to OpenAL Soft's null output (silent, but sources still
// play and advance in real time) and says so once in the log. Tests that need exact timing open a loopback
// device instead and render its samples themselves.
class AudioDevice {
public:
    enum class Output { Closed, Default, Null, Loopback, Unavailable };

    // Opens the default output, or the null output when there is none. Returns whether sources can play.
    static bool EnsureOpen();
    // Replaces the current device with a loopback device that plays only when RenderLoopback is called.
    // Clips and sources made on the previous device become inert.
    static bool OpenLoopback(int sampleRate = 22050);
    // Mixes frames of the loopback device into a reused buffer (mono float); a no-op on any other output.
    static void RenderLoopback(int frames);
    static void RenderLoopbackSeconds(double seconds);
    // The samples of the last RenderLoopback call.
    static const std::vector<float>& LastRendered();
    static void Close();

    static Output output();
    static const char* OutputName(Output output);
    // Whether AL calls are possible right now.
    static bool IsOpen();
    static int sampleRate();
    // Changes whenever a device is opened, so handles made on an earlier device are never used on a new one.
    static std::uint32_t generation();
};
