// strokeblade-wild: random strokes of awkward kinds (one point, zero length, off screen, very long, very
// fast, normal) against the shipped levels, headless with the real game loop. Every fixed step it checks
// every physics body for non-finite values and speeds above the bounds, and it checks that each duel is
// judged within the time the game's loop allows, and it counts how often the world's speed clamp acted (a
// last guard: any use fails the run). One JSON line per level; exit 1 on any failure.
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "WildRun.h"
#include "game/LevelTable.h"
#include "platform/ArgumentParser.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

// {0}: the world's speed clamp, {1} and {2}: the default bounds.
constexpr const char* kUsage = R"(usage: strokeblade-wild [options]
  --level NAME|INDEX|all   level to play (repeatable; default all of the level table)
  --strokes N              strokes per level (default 60); stroke i is of kind i mod 6:
                           onePoint, zeroLength, offScreen, veryLong, veryFast, normal
  --seed S                 run seed (default 1); stroke i is made from (S, i) alone
  --stroke I               play stroke index I only (to reproduce a failure)
  --jobs J                 worker processes (default 1); strokes of all levels are shared out among them
  --seconds T              start no new stroke after T seconds (the summary says how many ran)
  --bound GROUP=SPEED      speed bound in world units per second for one group
  --assets DIR, --table NAME, --verbose (one line per stroke on stderr)

Groups and default bounds (u/s), from the physics world's speed clamp ({0:g} u/s, a last guard above every
honest speed): fighterPart and cutLimb (centre of mass of a ragdoll part still joined to the pelvis, or
cut off), droppedSword (centre of mass) and other (any other body) {1:g}; heldSwordTip {2:g} (tip of a
held sword from the hand's motion: the clamp plus the hand's 100 rad/s spin limit over a reach of about
1.2 u). A run in which the clamp acts at all fails: each summary counts clampedRuns and speedClamps.
A duel must be judged within the curve's duration at sword speed plus the judge wait (+0.1 s) after
play starts; a run that overruns by 3 s is stopped and fails. A stroke that never starts play (pressed
outside the window or on a button) is counted as notStarted, not a failure; bodies below the floor
are counted as fellOff. Each run plays in a process of its own. Exit codes: 0 all passed, 1 a failure
(non-finite value, speed above a bound, the speed clamp acting, a duel not judged in time, a crashed
run), 2 bad arguments.
)";

// Parse fills everything here except run.levels: levelNames keeps the --level texts as typed until
// the table is loaded, and ResolveLevels then turns them into the indices that WildRun::Run
// receives.
struct Args {
    WildRun::Options run;
    std::vector<std::string> levelNames;
    std::string assets;
    std::string table = "Default";
};

// Splits at the first '=' and changes the bounds only once both halves have been accepted. With
// "cutLimb=250", eq is 7, the name is the first seven characters and the number is read from index
// 8. A false return leaves every bound as it was.
bool SetBound(WildLevelSummary::Bounds& bounds, const std::string& assignment) {
    size_t eq = assignment.find('=');
    if (eq == std::string::npos)
        return false;
    const std::string name = assignment.substr(0, eq);
    char* end = nullptr;
    float speed = std::strtof(assignment.c_str() + eq + 1, &end);
    // *end must be the terminator, so "250u" is refused. An empty number, as in "cutLimb=", does
    // end at the terminator but yields 0, which the speed test refuses. Writing that test as
    // !(speed > 0) also turns away NaN, which speed <= 0 would let through.
    if (!end || *end != '\0' || !(speed > 0.0f))
        return false;
    for (int g = 0; g < WildWatch::kGroupCount; ++g) {
        if (name == WildWatch::GroupName(static_cast<WildWatch::Group>(g))) {
            bounds.speed[static_cast<size_t>(g)] = speed;
            return true;
        }
    }
    // A name that matches no group counts as a bad argument, so a misspelt group can't leave its
    // default bound quietly in force.
    return false;
}

bool Parse(int argc, char** argv, Args& a) {
    // Must come before parsing: --bound overwrites single entries of these defaults, and groups
    // not named on the command line keep theirs.
    a.run.bounds = WildRun::DefaultBounds();
    constexpr long long kMax = std::numeric_limits<int>::max();
    ArgumentParser parser;
    parser.Flag({"--verbose"}, a.run.verbose)
        .Texts({"--level"}, "a level name or index", a.levelNames)
        .Integer({"--strokes"}, 1, kMax, a.run.strokes)
        .Integer({"--seed"}, 0, std::numeric_limits<long long>::max(), a.run.seed)
        .Integer({"--stroke"}, 0, kMax, a.run.onlyStroke)
        .Integer({"--jobs"}, 1, 64, a.run.jobs)
        .Integer({"--seconds"}, 1, kMax, a.run.timeBudget)
        .Value({"--bound"}, "GROUP=SPEED", [&a](const std::string& v) { return SetBound(a.run.bounds, v); })
        .Text({"--assets"}, "a folder", a.assets)
        .Text({"--table"}, "a level table name", a.table);
    return parser.Parse(argc, argv);
}

// Level names or indices to table indices; all of them for "all" or none named.
bool ResolveLevels(const Args& a, const LevelTable& table, std::vector<int>& out) {
    const int count = static_cast<int>(table.levelNames.size());
    for (const std::string& name : a.levelNames) {
        if (name == "all") {
            // Drops any indices gathered so far, since the empty list is what triggers the fill
            // below. "--level 3 --level all" thus gives each level once, not level 3 twice. Names
            // after "all" are not looked at.
            out.clear();
            break;
        }
        int found = -1;
        for (int i = 0; i < count; ++i) {
            // No break here, so if two levels share a name the later one is taken.
            if (table.levelNames[static_cast<size_t>(i)] == name)
                found = i;
        }
        long long index = -1;
        // A name match wins over an index: a level actually called "2" is chosen before the level
        // at index 2. The range ends at count - 1, so the cast to int loses nothing and a larger
        // number falls through to the error.
        if (found < 0 && ArgumentParser::ReadInteger(name, 0, count - 1, index))
            found = static_cast<int>(index);
        if (found < 0) {
            fmt::print(stderr, "strokeblade-wild: no level '{}' in the level table\n", name);
            return false;
        }
        out.push_back(found);
    }
    if (out.empty()) {
        for (int i = 0; i < count; ++i)
            out.push_back(i);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (!Parse(argc, argv, args)) {
        // Takes fresh defaults, not args.run.bounds, which a --bound option may have changed
        // before parsing failed.
        const WildLevelSummary::Bounds bounds = WildRun::DefaultBounds();
        // The usage text shows the FighterPart bound for cutLimb, droppedSword and other as well,
        // so it must be reworded if their defaults ever differ.
        fmt::print(stderr, fmt::runtime(kUsage), PhysicsWorld::Settings{}.maxLinearSpeed,
                   bounds.speed[static_cast<size_t>(WildWatch::Group::FighterPart)],
                   bounds.speed[static_cast<size_t>(WildWatch::Group::HeldSword)]);
        return 2;
    }
    Log::SetStderrLevel(LogLevel::Error);
    if (!args.assets.empty())
        Resources::SetRoot(args.assets);
    std::optional<LevelTable> table = LevelTable::Load(args.table);
    if (!table) {
        fmt::print(stderr, "strokeblade-wild: level table '{}' could not be loaded\n", args.table);
        return 2;
    }
    if (!ResolveLevels(args, *table, args.run.levels))
        return 2;

    // Progress lines go to stderr, which leaves stdout with nothing but one JSON object per line.
    std::vector<WildLevelSummary> summaries =
        WildRun::Run(args.run, [](const std::string& line) { fmt::print(stderr, "{}\n", line); });
    bool passed = true;
    int total = 0;
    for (const WildLevelSummary& s : summaries) {
        Json j = s.ToJson();
        // Passed() only looks for failure counts, so a level with no strokes run, for instance
        // because the time budget ran out, would pass it. Requiring a stroke makes such a level
        // fail.
        const bool ok = s.strokes > 0 && s.Passed();
        j["passed"] = ok;
        fmt::print("{}\n", j.dump());
        passed = passed && ok;
        total += s.strokes;
    }
    // Both streams often go to one log: the summaries first, whole.
    std::fflush(stdout);
    fmt::print(stderr, "strokeblade-wild: {} level runs over {} levels, seed {}: {}\n", total,
               summaries.size(), args.run.seed, passed ? "passed" : "FAILED");
    return passed ? 0 : 1;
}
