/*
 * Turns the program's arguments into a CommandLine and passes the app loop its share of them.
 * Parse ties each option to a field of a local CommandLine, which the parser fills in as it reads.
 * Combinations are checked after that, so the order of the options on the command line does not
 * matter, and the first conflict found ends Parse with its message in error. ToAppOptions is meant
 * for the value Parse returns, and Usage holds the help text, written by hand.
 */
#include "game/CommandLine.h"

#include "platform/ArgumentParser.h"

namespace {

// A frame rate in frames per second: a plain decimal number from kMinFrameRate to kMaxFrameRate.
constexpr double kMinFrameRate = 10.0;
// These limits are repeated as plain text in Usage and in the value description of --frame-rate,
// so a change here has to be made there as well.
constexpr double kMaxFrameRate = 1000.0;

bool ParseFrameRate(const std::string& s, double& out) {
    // Exponents are refused before the number is read, so 1e2 fails although its value, 100, lies
    // within the range.
    if (s.find_first_of("eE") != std::string::npos)
        return false;
    return ArgumentParser::ReadNumber(s, kMinFrameRate, kMaxFrameRate, out);
}

bool ParseSize(const std::string& s, int& w, int& h) {
    // Splits at the first lowercase x, so 540x960 gives 540 and 960. Without the check below, x +
    // 1 would wrap round to 0 and both substrings would be the whole text, turning a plain 540
    // into 540 by 540.
    size_t x = s.find('x');
    if (x == std::string::npos)
        return false;
    long long a = 0;
    long long b = 0;
    if (!ArgumentParser::ReadInteger(s.substr(0, x), 64, 8192, a) ||
        !ArgumentParser::ReadInteger(s.substr(x + 1), 64, 8192, b))
        return false;
    // The outputs are written once both numbers have passed, so a bad height leaves the width
    // untouched as well. The limit of 8192 makes the narrowing to int lossless.
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

}  // namespace

std::string CommandLine::Usage() {
    // One string built from adjacent literals, so each line needs its own \n. The defaults and
    // ranges quoted here are copies of values kept in Parse, the constants above and the field
    // initializers.
    return "usage: strokeblade [options]\n"
           "  --headless            run without a window or sound card\n"
           "  --frames N            stop after N frames\n"
           "  --levels N            stop after N finished levels (prints one JSON line per level)\n"
           "  --window WxH          window size in pixels (default 540x960)\n"
           "  --data-dir DIR        folder for saved progress and logs\n"
           "  --assets DIR          content folder (default: the repository's assets)\n"
           "  --screenshot FILE     write the last frame as PNG\n"
           "  --seed S              seed for the game's random numbers (default: drawn at start)\n"
           "  --frame-rate HZ       headless runs and replays: frames of 1/HZ s (10 to 1000; default 60,\n"
           "                        a replay's own frame times)\n"
           "  --stroke FILE|SHAPE   draw this stroke at every level: a JSON list of screen points, or one "
           "of\n"
           "                        none, chest, head, low, rising, falling, arc, zigzag\n"
           "  --record DIR          write each level played as a replay file into DIR\n"
           "  --replay FILE         play a replay file back (saved progress is not touched)\n"
           "  --duel CODE           play a shared duel code back (a code that cannot be played starts the\n"
           "                        game)\n"
           "  --duel-code FILE      print the shared duel code of a replay file\n"
           "  --stats               print the median CPU time of a rendered frame at exit, with its draw\n"
           "                        calls, GL state changes and triangles\n"
           "  --stats-from FRAME    the same, of the frames from FRAME on (0 is the first), e.g. the duel of\n"
           "                        a replay without the drawing screen before it\n"
           "  --edit-level NAME     open level NAME in the level editor (draw, preview and save the enemy's stroke)\n"
           "  --new-level NAME      make level NAME from the level named by --from and add it to --table\n"
           "  --from NAME           the level a new level is copied from\n"
           "  --table NAME          the level table of the designer tools (default: Default)\n"
           "  --pointer FILE        scripted pointer events for the level editor\n"
           "  --help                this text\n";
}

std::optional<CommandLine> CommandLine::Parse(const std::vector<std::string>& args, std::string& error) {
    CommandLine c;
    ArgumentParser parser;
    // The parser writes straight into c through references, and the lambdas capture c the same
    // way, so c has to outlive the Parse call below. Lambdas serve the options that need a special
    // check or set a second field.
    parser.Flag({"--headless"}, c.headless)
        .Flag({"--stats"}, c.stats)
        .Flag({"--help", "-h"}, c.help)
        .Integer({"--frames"}, 0, 100000000, c.frames)
        .Integer({"--levels"}, 0, 100000000, c.levels)
        .Value({"--stats-from"}, "a frame number from 0",
               [&c](const std::string& v) {
                   long long n = 0;
                   if (!ArgumentParser::ReadInteger(v, 0, 100000000, n))
                       return false;
                   // The upper limit of 100000000 fits an int. Giving a first frame also turns the
                   // statistics on, so --stats-from works without --stats.
                   c.statsFrom = static_cast<int>(n);
                   c.stats = true;
                   return true;
               })
        .Value({"--seed"}, "a whole number",
               [&c](const std::string& v) {
                   long long n = 0;
                   // The limit is the largest 32-bit unsigned value. It is read as a long long
                   // because it would not fit a signed 32-bit integer.
                   if (!ArgumentParser::ReadInteger(v, 0, 4294967295LL, n))
                       return false;
                   c.seed = static_cast<std::uint32_t>(n);
                   // The flag is needed because the field's initial seed of 1 is also a value a
                   // player may give.
                   c.seedGiven = true;
                   return true;
               })
        .Value({"--frame-rate"}, "frames per second from 10 to 1000",
               [&c](const std::string& v) { return ParseFrameRate(v, c.frameRate); })
        .Value({"--window"}, "WIDTHxHEIGHT (64 to 8192 each)",
               [&c](const std::string& v) {
                   c.windowGiven = true;
                   return ParseSize(v, c.width, c.height);
               })
        .Text({"--data-dir"}, "a folder", c.dataDir)
        .Text({"--assets"}, "a folder", c.assetsDir)
        .Text({"--record"}, "a folder", c.recordDir)
        .Text({"--replay"}, "a replay file", c.replayPath)
        // A link's fragment, handed on as it came: one the game cannot play is told to the player, who then
        // gets the game.
        .Value({"--duel"}, "a shared duel code",
               [&c](const std::string& v) {
                   c.duelCode = v;
                   return true;
               })
        .Text({"--duel-code"}, "a replay file", c.duelCodeOf)
        .Text({"--stroke"}, "a stroke file or shape name", c.stroke)
        .Text({"--screenshot"}, "a file name", c.screenshotPath)
        .Text({"--edit-level"}, "a level name", c.editLevel)
        .Text({"--new-level"}, "a level name", c.newLevel)
        .Text({"--from"}, "a level name", c.fromLevel)
        .Text({"--table"}, "a level table name", c.table)
        .Text({"--pointer"}, "a pointer script file", c.pointerScriptPath);
    // When the parser gives up, c may be partly filled. It is dropped, and the caller gets just
    // the message.
    if (!parser.Parse(args)) {
        error = parser.problem().Message();
        return std::nullopt;
    }
    // The check runs one way: --new-level cannot do without --from, while --from by itself passes.
    if (!c.newLevel.empty() && c.fromLevel.empty()) {
        error = "--new-level needs --from TEMPLATE";
        return std::nullopt;
    }
    if (!c.replayPath.empty() && !c.duelCode.empty()) {
        error = "--replay and --duel cannot be used together";
        return std::nullopt;
    }
    if (!c.newLevel.empty() && !c.editLevel.empty()) {
        error = "--new-level and --edit-level cannot be used together";
        return std::nullopt;
    }
    if (!c.screenshotPath.empty() && c.headless) {
        error = "--screenshot writes a rendered frame, which --headless does not draw";
        return std::nullopt;
    }
    // A window's frames last as long as they take; only a headless run or a replay has frames of a set length.
    if (c.frameRate > 0.0 && !c.headless && c.replayPath.empty()) {
        error = "--frame-rate needs --headless or --replay";
        return std::nullopt;
    }
    // A screenshot is of the last frame: without a frame count the run would never end (an editor script
    // ends the run itself).
    if (!c.screenshotPath.empty() && c.frames < 0 && c.pointerScriptPath.empty())
        c.frames = 60;
    return c;
}

AppOptions CommandLine::ToAppOptions() const {
    AppOptions options;
    options.headless = headless;
    options.frames = frames;
    options.width = width;
    options.height = height;
    options.screenshotPath = screenshotPath;
    // Turns a rate into a frame length, so 50 frames per second becomes 0.02 s. The division is
    // done in double and rounded to float once. Without a rate, the field keeps the default that
    // AppOptions gives it, which also avoids dividing by zero.
    if (frameRate > 0.0)
        options.headlessFrameTime = static_cast<float>(1.0 / frameRate);
    return options;
}
