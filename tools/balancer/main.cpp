// strokeblade-balance: plays every level of the level table (or the ones named) headless against a family of
// strokes and prints, per level, one JSON line with how many strokes win, lose and draw.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/Balancer.h"
#include "game/LevelTable.h"
#include "platform/ArgumentParser.h"
#include "platform/Log.h"
#include "platform/Resources.h"

// Exit codes: 0 when every level that ran can be won, 1 when the level table does not load, 2 for
// bad arguments, 3 when some level cannot be won.
int main(int argc, char** argv) {
    std::vector<int> levels;
    std::string assets;
    std::string table = "Default";
    Balancer::Jitter jitter;
    ArgumentParser parser;
    parser.Integer({"--jitter"}, 0, 1000, jitter.copies)
        .Text({"--assets"}, "a folder", assets)
        .Text({"--table"}, "a level table name", table)
        .Value({"--level"}, "a level index", [&levels](const std::string& v) {
            long long index = 0;
            if (!ArgumentParser::ReadInteger(v, 0, 100000000, index))
                return false;
            // The upper bound above fits in an int, so the cast keeps the value. Repeated options
            // add up and run in the order given, duplicates included.
            levels.push_back(static_cast<int>(index));
            return true;
        });
    if (!parser.Parse(argc, argv)) {
        fmt::print(stderr, "usage: strokeblade-balance [--assets DIR] [--table NAME] [--level INDEX]... [--jitter COPIES]\n");
        return 2;
    }
    Log::SetStderrLevel(LogLevel::Error);
    if (!assets.empty()) Resources::SetRoot(assets);
    // Without named levels, every index of the table is run.
    if (levels.empty()) {
        std::optional<LevelTable> t = LevelTable::Load(table);
        if (!t) return 1;
        for (size_t i = 0; i < t->levelNames.size(); ++i) levels.push_back(static_cast<int>(i));
    }
    // The process id keeps runs going on at the same time in separate folders.
    std::filesystem::path data = std::filesystem::temp_directory_path() / fmt::format("strokeblade-balance-{}", getpid());
    std::filesystem::create_directories(data);
    LevelSimulator::Options options;
    options.dataDir = data.string();
    Balancer balancer(options);
    bool allWinnable = true;
    for (int index : levels) {
        Balancer::LevelReport report = balancer.Run(index, jitter);
        fmt::print("{}\n", Balancer::ToJson(report));
        // Output to a pipe is block buffered, so without the flush a reader would not see each
        // level as it finishes.
        std::fflush(stdout);
        allWinnable = allWinnable && report.wins > 0 && !report.nothingWins;
    }
    std::error_code ec;
    // With an error code passed in, a failed clean-up neither throws nor changes the exit code.
    std::filesystem::remove_all(data, ec);
    return allWinnable ? 0 : 3;
}
