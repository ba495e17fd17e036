/*
 * Computes sine samples and writes them as WAV, text or raw bytes into a folder of its own, which
 * stays the resource root until the object is destroyed. AddTone and AddText both end in AddFile,
 * and Tone serves alone where samples in memory are enough. PollUntil lets a test wait for a
 * condition instead of sleeping a fixed time.
 */
#pragma once

// Sound files written for a test into a temporary assets folder, which is the resource root while it lives.

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Resources.h"
#include "platform/audio/AudioDecoder.h"

class TempSoundFolder {
public:
    static constexpr int kRate = 8000;

    TempSoundFolder() : previousRoot_(Resources::Root()) {
        // The process id keeps parallel test runs apart, and the counter keeps folders within one
        // run apart.
        static int counter = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("strokeblade_audio_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(root_ / "Sounds");
        Resources::SetRoot(root_.string());
    }
    ~TempSoundFolder() {
        // The old root comes back before the folder goes, so the root does not name a deleted
        // folder. The error code takes a failed delete, which would otherwise throw out of a
        // destructor.
        Resources::SetRoot(previousRoot_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempSoundFolder(const TempSoundFolder&) = delete;
    TempSoundFolder& operator=(const TempSoundFolder&) = delete;

    // A sine tone of the given length as Sounds/<name>.wav.
    void AddTone(const std::string& name, double seconds, double hertz = 440.0, double amplitude = 0.5) {
        AddFile(name + ".wav", AudioDecoder::EncodeWav16(Tone(seconds, hertz, amplitude), kRate));
    }
    void AddFile(const std::string& fileName, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(root_ / "Sounds" / fileName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void AddText(const std::string& fileName, const std::string& text) {
        AddFile(fileName, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    static std::vector<std::int16_t> Tone(double seconds, double hertz, double amplitude) {
        // One second gives 8000 samples. Amplitude must stay within 1 for the peak to fit 16 bits:
        // 0.5 peaks near 16384.
        std::vector<std::int16_t> s(static_cast<std::size_t>(std::lround(seconds * kRate)));
        for (std::size_t i = 0; i < s.size(); ++i) {
            s[i] = static_cast<std::int16_t>(
                std::lround(amplitude * 32767.0 * std::sin(6.283185307 * hertz * i / kRate)));
        }
        return s;
    }

private:
    std::filesystem::path root_;
    std::string previousRoot_;
};

// Polls until done() or a real-time limit passes (the null output and the loader run in real time).
template <typename Done, typename Step>
bool PollUntil(Done done, Step step, double seconds = 3.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // zero limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
