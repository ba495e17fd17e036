#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/App.h"

// The game's command-line options.
struct CommandLine {
    bool headless = false;
    bool help = false;
    bool stats = false;  // print the median CPU frame time at exit
    int statsFrom = 0;   // ... of the frames from this one on (--stats-from)
    int frames = -1;
    int levels = -1;  // stop after this many finished levels
    int width = 540;
    int height = 960;
    bool windowGiven = false;  // --window was given
    std::string dataDir;
    std::string assetsDir;
    std::string screenshotPath;
    std::string stroke;      // a stroke file or a built-in shape name, drawn at every level
    std::string recordDir;   // write each level played as a replay file here
    std::string replayPath;  // play this replay file back
    std::string duelCode;    // play this shared duel code back (a link's fragment); a bad one starts the game
    std::string duelCodeOf;  // print the shared duel code of this replay file and exit
    // Frames per second of a headless run or a replay (frames of 1/frameRate s); 0 keeps the default: 60
    // headless, a replay's own recorded frame times.
    double frameRate = 0.0;
    // Seed of the game's random numbers; without --seed the game draws one from the system's entropy.
    std::uint32_t seed = 1;
    bool seedGiven = false;
    // Designer tools: edit a level's enemy stroke, or make a new level from another and add it to a table.
    std::string editLevel;
    std::string newLevel;
    std::string fromLevel;
    std::string table = "Default";
    std::string pointerScriptPath;  // scripted pointer events for the editor (headless runs, tests)

    static std::string Usage();
    // None, with error set, when an option is unknown or its value is malformed.
    static std::optional<CommandLine> Parse(const std::vector<std::string>& args, std::string& error);
    // The app loop's options these arguments give: headless, frames, window size, screenshot, frame length.
    AppOptions ToAppOptions() const;
};
