// strokeblade-wild: its stroke kinds, the merging of worker summaries, and short runs of the tool itself
// against shipped levels (non-finite values, speeds above the bounds, duels not judged in time).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "WildStrokes.h"
#include "WildWatch.h"
#include "platform/Json.h"
#include "support/RunBinary.h"

namespace {

// The screen size handed to every Make call here. The width also sets the limits in the kind
// checks: a tenth is 54, nine tenths are 486.
constexpr int kWidth = 540;
constexpr int kHeight = 960;

// The edges belong to the screen: x = 540 is inside, 540.5 is not. A NaN coordinate fails every
// comparison and so counts as outside.
bool Inside(Vec2 p) {
    return p.x >= 0.0f && p.y >= 0.0f && p.x <= kWidth && p.y <= kHeight;
}

// The extremes start far beyond the screen on the wrong side, so the first point replaces both.
// Without points maxX stays below minX.
struct Extent {
    float minX = 1e9f, maxX = -1e9f;
    int outside = 0;
    int distinct = 0;
};

Extent Measure(const std::vector<Vec2>& points) {
    Extent e;
    for (size_t i = 0; i < points.size(); ++i) {
        e.minX = std::min(e.minX, points[i].x);
        e.maxX = std::max(e.maxX, points[i].x);
        e.outside += Inside(points[i]) ? 0 : 1;
        // A point is compared only with the one before it, so this counts changes of position and
        // not unique points: A, A, B, A gives 3, and a stroke that never moves gives 1.
        e.distinct += (i == 0 || !(points[i] == points[i - 1])) ? 1 : 0;
    }
    return e;
}

TEST(WildStrokes, EveryKindIsWhatItsNameSays) {
    for (int i = 0; i < 600; ++i) {
        const WildStrokes::Kind kind = WildStrokes::KindOf(i);
        const std::vector<Vec2> s = WildStrokes::Make(7, i, kWidth, kHeight);
        const Extent e = Measure(s);
        SCOPED_TRACE(std::string(WildStrokes::KindName(kind)) + " stroke " + std::to_string(i));
        // Fatal, because the extent of a stroke without points says nothing about its kind.
        ASSERT_FALSE(s.empty());
        switch (kind) {
            case WildStrokes::Kind::OnePoint:
                EXPECT_EQ(s.size(), 1u);
                break;
            case WildStrokes::Kind::ZeroLength:
                EXPECT_GE(s.size(), 2u);
                // Several points, all at the same place: only the first one counts as distinct.
                EXPECT_EQ(e.distinct, 1);
                EXPECT_EQ(e.outside, 0);
                break;
            case WildStrokes::Kind::OffScreen:
                // One point beyond the edge is enough; the rest may lie on the screen.
                EXPECT_GT(e.outside, 0);
                break;
            case WildStrokes::Kind::VeryLong:
                EXPECT_GE(s.size(), 1000u);
                // Many points alone would not do: the stroke must also reach from the left tenth
                // of the screen into the right tenth.
                EXPECT_LT(e.minX, 0.1f * kWidth);
                EXPECT_GT(e.maxX, 0.9f * kWidth);
                EXPECT_EQ(e.outside, 0);
                break;
            case WildStrokes::Kind::VeryFast:
                EXPECT_GE(s.size(), 2u);
                EXPECT_LE(s.size(), 4u);
                // Two to four points that still cover more than 54 units in x, so the steps
                // between them are large. Whether they stay on the screen is not checked.
                EXPECT_GT(e.maxX - e.minX, 0.1f * kWidth);
                break;
            case WildStrokes::Kind::Normal:
                EXPECT_GE(s.size(), 10u);
                EXPECT_LE(s.size(), 80u);
                EXPECT_EQ(e.outside, 0);
                break;
            case WildStrokes::Kind::Count:
                // Count is the end marker of the enum and no kind of stroke, so KindOf must not
                // return it.
                ADD_FAILURE();
                break;
        }
    }
}

// Equal arguments must give equal points; changing only the seed, or only the index, must give
// others. Replaying a single stroke by its number relies on this.
TEST(WildStrokes, AStrokeDependsOnlyOnTheRunSeedAndItsIndex) {
    EXPECT_EQ(WildStrokes::Make(3, 41, kWidth, kHeight), WildStrokes::Make(3, 41, kWidth, kHeight));
    EXPECT_NE(WildStrokes::Make(3, 41, kWidth, kHeight), WildStrokes::Make(4, 41, kWidth, kHeight));
    EXPECT_NE(WildStrokes::Make(3, 41, kWidth, kHeight), WildStrokes::Make(3, 47, kWidth, kHeight));
}

// Builds the result of a duel that started and finished, with a peak speed for one group only. The
// time bound is fixed at 2 s, so a judgeSeconds of 2.5 is late and 1 is in time.
WildWatch::StrokeResult Watched(float fighterSpeed, float judgeSeconds, bool nonFinite, int speedClamps = 0) {
    WildWatch::StrokeResult r;
    r.speedClamps = speedClamps;
    r.finished = true;
    r.started = true;
    r.nonFinite = nonFinite;
    r.peaks[static_cast<size_t>(WildWatch::Group::FighterPart)].speed = fighterSpeed;
    r.judgeSeconds = judgeSeconds;
    r.judgeBound = 2.0f;
    return r;
}

// Workers send their parts as JSON lines; merged, they must say what one process playing everything says.
TEST(WildLevelSummary, PartsSentAsJsonMergeIntoTheWhole) {
    WildLevelSummary::Bounds bounds;
    // Every group gets the bound 30, so of the fighter speeds below only 35 exceeds it.
    bounds.speed.fill(30.0f);
    LevelSimulator::Result win;
    win.outcome = Main::Outcome::Win;
    win.levelName = "Level03";
    LevelSimulator::Result loss = win;
    loss.outcome = Main::Outcome::Loss;
    const struct {
        int stroke;
        const LevelSimulator::Result* run;
        WildWatch::StrokeResult watched;
    } runs[] = {{0, &win, Watched(12, 1, false)},
                {1, &loss, Watched(35, 1, false)},     // too fast
                {2, &win, Watched(20, 2.5f, false)},   // judged late
                {3, &loss, Watched(5, 1, true)},       // non-finite
                {4, &win, Watched(25, 1, false, 3)}};  // the speed clamp acted
    WildLevelSummary whole, first, second;
    // Each run goes into the whole and into one of two parts: strokes 0, 2 and 4 into first, 1 and
    // 3 into second. The failing strokes are thereby split as 2, 4 and 1, 3, and merging must
    // bring them back in order.
    for (size_t i = 0; i < std::size(runs); ++i) {
        whole.Add(runs[i].stroke, *runs[i].run, runs[i].watched, bounds);
        (i % 2 ? second : first).Add(runs[i].stroke, *runs[i].run, runs[i].watched, bounds);
    }
    WildLevelSummary a, b;
    // Dumping and parsing again takes the same path as a line sent by a worker, so a field lost on
    // the way would show in the comparison.
    ASSERT_TRUE(WildLevelSummary::FromJson(Json::parse(first.ToJson().dump()), a));
    ASSERT_TRUE(WildLevelSummary::FromJson(Json::parse(second.ToJson().dump()), b));
    a.Merge(b);
    // Comparing the text covers every field that ToJson writes, without naming each one here.
    EXPECT_EQ(a.ToJson().dump(), whole.ToJson().dump());
    EXPECT_EQ(whole.strokes, 5);
    EXPECT_EQ(whole.overSpeed, 1);
    EXPECT_EQ(whole.overTime, 1);
    EXPECT_EQ(whole.nonFinite, 1);
    // One run was clamped, three times: runs and clamps are counted apart.
    EXPECT_EQ(whole.clampedRuns, 1);
    EXPECT_EQ(whole.speedClamps, 3);
    // Each of the four fails for a different reason. Stroke 4 stays under the speed bound with 25
    // and is listed only because the clamp acted.
    EXPECT_EQ(whole.failures, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(whole.peaks[static_cast<size_t>(WildWatch::Group::FighterPart)].speed, 35.0f);
    EXPECT_FALSE(whole.Passed());
}

// The tool is looked up in the directory of the game binary, so both must be built into the same
// place.
std::string WildBinary() {
    return (std::filesystem::path(STROKEBLADE_BINARY).parent_path() / "strokeblade-wild").string();
}

// The assets path comes first and is fixed, so the callers pass only the options they are about.
BinaryRun Wild(const std::string& args) {
    return RunBinary(WildBinary() + " --assets " STROKEBLADE_SOURCE_DIR "/assets " + args);
}

// Only lines that begin with a brace are taken. One that does not parse is kept as a discarded
// value, so it still counts in the size checks instead of vanishing.
std::vector<Json> SummaryLines(const std::string& output) {
    std::vector<Json> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() == '{')
            lines.push_back(Json::parse(line, nullptr, false));
    }
    return lines;
}

// Ten strokes of each kind on an early, a middle and the last level.
// The speed clamp is counted and a run in which it acted fails its level; whether the clamp acts at all
// depends on the physics of the day, so this test checks that the verdict follows the count.
TEST(WildRun, ThreeShippedLevelsStayFiniteWithinTheBoundsAndAreJudgedInTime) {
    BinaryRun r = Wild("--level Level01 --level Level07 --level Level14 --strokes 60 --jobs 6 --seed 11");
    std::vector<Json> lines = SummaryLines(r.output);
    ASSERT_EQ(lines.size(), 3u) << r.output;
    bool clamped = false;
    for (const Json& j : lines) {
        // The default of -1 turns a missing field into a failure instead of a silent zero.
        const int clampedRuns = j.value("clampedRuns", -1);
        ASSERT_GE(clampedRuns, 0) << j.dump();
        // A clamped run holds at least one clamp, so the total can never be below the number of
        // runs.
        EXPECT_GE(j.value("speedClamps", -1), clampedRuns);
        EXPECT_EQ(j.value("passed", true), clampedRuns == 0) << j.dump();
        clamped = clamped || clampedRuns > 0;
    }
    // One failed level is enough to make the whole run end with 1.
    EXPECT_EQ(r.exitCode, clamped ? 1 : 0) << r.output;
    for (const Json& j : lines) {
        SCOPED_TRACE(j.dump());
        EXPECT_EQ(j.value("strokes", 0), 60);
        // Sixty strokes spread evenly over the six kinds.
        for (const auto& [kind, count] : j["kinds"].items())
            EXPECT_EQ(count.get<int>(), 10) << kind;
        EXPECT_EQ(j.value("nonFinite", -1), 0);
        EXPECT_EQ(j.value("overSpeed", -1), 0);
        EXPECT_EQ(j.value("overTime", -1), 0);
        EXPECT_EQ(j.value("unfinished", -1), 0);
        // Strokes that reached the duel: every one of them ended in a win, a loss or a draw.
        EXPECT_EQ(j.value("win", 0) + j.value("loss", 0) + j.value("draw", 0) + j.value("notStarted", 0), 60);
    }
}

TEST(WildRun, ABodyAboveItsBoundFailsTheRunAndNamesTheStroke) {
    // A bound of 1 is set so low that ordinary fighter movement breaks it, which makes the failure
    // certain without a special stroke.
    BinaryRun r = Wild("--level Level01 --strokes 6 --bound fighterPart=1");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    std::vector<Json> lines = SummaryLines(r.output);
    ASSERT_EQ(lines.size(), 1u) << r.output;
    EXPECT_GT(lines[0].value("overSpeed", 0), 0);
    EXPECT_FALSE(lines[0]["failures"].empty());
    EXPECT_FALSE(lines[0].value("passed", true));
}

// The stroke a summary names plays the same on its own: its peak is found again.
TEST(WildRun, AStrokeNamedInASummaryReplaysAlone) {
    // The seed must be the same in both runs, since a stroke is made from the seed and its index.
    std::vector<Json> all = SummaryLines(Wild("--level Level03 --strokes 6 --seed 5").output);
    ASSERT_EQ(all.size(), 1u);
    const Json& peak = all[0]["peaks"]["heldSwordTip"];
    const int stroke = peak.value("stroke", -1);
    ASSERT_GE(stroke, 0);
    std::vector<Json> one =
        SummaryLines(Wild("--level Level03 --seed 5 --stroke " + std::to_string(stroke)).output);
    ASSERT_EQ(one.size(), 1u);
    // The whole entry is compared, stroke number included, so a stroke played alone must be
    // reported under its original index and not as 0.
    EXPECT_EQ(one[0]["peaks"]["heldSwordTip"], peak);
}

TEST(WildRun, BadArgumentsEndWithExitCodeTwo) {
    // In turn: a count out of range, an unknown level, an unknown bound name, and an option
    // without its value.
    for (const char* args : {"--strokes 0", "--level NoSuchLevel", "--bound wings=3", "--jobs"}) {
        BinaryRun r = Wild(args);
        EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.output;
    }
}

}  // namespace
