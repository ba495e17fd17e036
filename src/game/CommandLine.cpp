#include "game/CommandLine.h"

#include <charconv>

namespace {

bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && ptr == end && out >= lo && out <= hi;
}

bool ParseSize(const std::string& s, int& w, int& h) {
    size_t x = s.find('x');
    if (x == std::string::npos)
        return false;
    long long a = 0;
    long long b = 0;
    if (!ParseInt(s.substr(0, x), 64, 8192, a) || !ParseInt(s.substr(x + 1), 64, 8192, b))
        return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

}  // namespace

std::string CommandLine::Usage() {
    return "usage: strokeblade [options]\n"
           "  --headless            run without a window or sound card\n"
           "  --frames N            stop after N frames\n"
           "  --levels N            stop after N finished levels (prints one JSON line per level)\n"
           "  --window WxH          window size in pixels (default 540x960)\n"
           "  --data-dir DIR        folder for saved progress and logs\n"
           "  --assets DIR          content folder (default: the repository's assets)\n"
           "  --screenshot FILE     write the last frame as PNG\n"
           "  --seed S              seed for the game's random numbers\n"
           "  --stroke FILE|SHAPE   draw this stroke at every level: a JSON list of screen points, or one "
           "of\n"
           "                        none, chest, head, low, rising, falling, arc, zigzag\n"
           "  --record DIR          write each level played as a replay file into DIR\n"
           "  --replay FILE         play a replay file back (saved progress is not touched)\n"
           "  --duel CODE           play a shared duel code back (a code that cannot be played starts the\n"
           "                        game)\n"
           "  --duel-code FILE      print the shared duel code of a replay file\n"
           "  --stats               print the median CPU time of a rendered frame at exit\n"
           "  --edit-level NAME     open level NAME in the level editor (draw, preview and save the enemy's stroke)\n"
           "  --new-level NAME      make level NAME from the level named by --from and add it to --table\n"
           "  --from NAME           the level a new level is copied from\n"
           "  --table NAME          the level table of the designer tools (default: Default)\n"
           "  --pointer FILE        scripted pointer events for the level editor\n"
           "  --help                this text\n";
}

std::optional<CommandLine> CommandLine::Parse(const std::vector<std::string>& args, std::string& error) {
    CommandLine c;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--headless") {
            c.headless = true;
        } else if (a == "--stats") {
            c.stats = true;
        } else if (a == "--help" || a == "-h") {
            c.help = true;
        } else if (a == "--frames" || a == "--levels" || a == "--seed") {
            if (!value(v))
                return std::nullopt;
            long long hi = a == "--seed" ? 4294967295LL : 100000000LL;
            if (!ParseInt(v, 0, hi, n)) {
                error = a + " takes a whole number, not '" + v + "'";
                return std::nullopt;
            }
            if (a == "--frames")
                c.frames = static_cast<int>(n);
            if (a == "--levels")
                c.levels = static_cast<int>(n);
            if (a == "--seed")
                c.seed = static_cast<std::uint32_t>(n);
        } else if (a == "--window") {
            if (!value(v))
                return std::nullopt;
            if (!ParseSize(v, c.width, c.height)) {
                error = "--window takes WIDTHxHEIGHT (64 to 8192 each), not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--data-dir") {
            if (!value(c.dataDir))
                return std::nullopt;
        } else if (a == "--assets") {
            if (!value(c.assetsDir))
                return std::nullopt;
        } else if (a == "--record") {
            if (!value(c.recordDir))
                return std::nullopt;
        } else if (a == "--replay") {
            if (!value(c.replayPath))
                return std::nullopt;
        } else if (a == "--duel") {
            if (!value(c.duelCode))
                return std::nullopt;
        } else if (a == "--duel-code") {
            if (!value(c.duelCodeOf))
                return std::nullopt;
        } else if (a == "--stroke") {
            if (!value(c.stroke))
                return std::nullopt;
        } else if (a == "--edit-level" || a == "--new-level" || a == "--from" || a == "--table" ||
                   a == "--pointer") {
            std::string& out = a == "--edit-level" ? c.editLevel
                               : a == "--new-level" ? c.newLevel
                               : a == "--from"      ? c.fromLevel
                               : a == "--table"     ? c.table
                                                    : c.pointerScriptPath;
            if (!value(out))
                return std::nullopt;
        } else if (a == "--screenshot") {
            if (!value(c.screenshotPath))
                return std::nullopt;
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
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
    // A screenshot is of the last frame: without a frame count the run would never end (an editor script
    // ends the run itself).
    if (!c.screenshotPath.empty() && c.frames < 0 && c.pointerScriptPath.empty())
        c.frames = 60;
    return c;
}
