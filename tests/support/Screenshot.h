#pragma once

#include <stb/stb_image.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A colour read back from a picture, components 0..1.
struct Rgb {
    float r, g, b;
};

// The mean colour of a picture file around (x, y), given in pixels from the bottom left; components -1 when
// the file cannot be read.
inline std::array<float, 3> MeanColourAround(const std::string& path, float x0, float y0, int radius) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 3);
    std::array<float, 3> sum{};
    int count = 0;
    for (int y = static_cast<int>(y0) - radius; px && y <= static_cast<int>(y0) + radius; ++y) {
        for (int x = static_cast<int>(x0) - radius; x <= static_cast<int>(x0) + radius; ++x) {
            if (x < 0 || y < 0 || x >= w || y >= h)
                continue;
            const unsigned char* p = px + (static_cast<size_t>(h - 1 - y) * w + x) * 3;
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c] / 255.0f;
            ++count;
        }
    }
    if (px)
        stbi_image_free(px);
    for (float& c : sum)
        c = count ? c / static_cast<float>(count) : -1.0f;
    return sum;
}

// The game binary run offscreen on an assets folder for a few frames, and its last frame loaded.
class Screenshot {
public:
    Screenshot() = default;
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;
    ~Screenshot() { Release(); }

    // Runs the game; exitCode, width, height and pixels tell how it went (the run's output is in LogPath()).
    void Take(const std::string& assetsDir, int frames, const std::string& tag) {
        Release();
        dir_ =
            std::filesystem::temp_directory_path() / ("strokeblade_" + tag + "_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_ / "data");
        std::filesystem::path shot = dir_ / "out.png";
        // In the sanitizer build the leak check at exit is left out for these runs: its stop-the-world tracer
        // crashed (signal 11) while the software rasterizer's threads were still running, after the
        // screenshot had been written, and the run ended with 1 (twice on a 15-core machine). Every other
        // test keeps the leak check.
        std::string cmd = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                          "SDL_VIDEODRIVER=offscreen '" +
                          std::string(STROKEBLADE_BINARY) + "' --seed 1 --screenshot '" + shot.string() +
                          "' --frames " + std::to_string(frames) + " --data-dir '" + (dir_ / "data").string() +
                          "' --assets '" + assetsDir + "' > '" + LogPath() + "' 2>&1";
        exitCode = std::system(cmd.c_str());
        int channels = 0;
        pixels = stbi_load(shot.string().c_str(), &width, &height, &channels, 3);
    }
    void Release() {
        if (pixels)
            stbi_image_free(pixels);
        pixels = nullptr;
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
            dir_.clear();
        }
    }
    std::string LogPath() const { return (dir_ / "run.log").string(); }
    // The last lines of the run's output, for a failing test's message: the folder holding the log is gone
    // once the suite ends.
    std::string Report() const { return Tail(ReadLog()); }

    // The pixel at (x, y), counted from the bottom left.
    Rgb At(int x, int y) const {
        const unsigned char* p =
            pixels +
            (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }

    int exitCode = -1;
    int width = 0;
    int height = 0;
    unsigned char* pixels = nullptr;

private:
    std::string ReadLog() const {
        std::ifstream in(LogPath());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string Tail(const std::string& text, size_t lines = 20) {
        size_t at = text.size();
        for (size_t n = 0; n <= lines && at > 0; ++n) {
            const size_t newline = text.rfind('\n', at - 1);
            if (newline == std::string::npos)
                return text;
            at = newline;
        }
        return text.substr(at);
    }

    std::filesystem::path dir_;
};
