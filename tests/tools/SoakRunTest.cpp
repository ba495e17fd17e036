// The soak tool: its rules for what counts as growth, and a short run of the real game in one process that
// must leave nothing behind from level to level.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "soak/SoakLedger.h"
#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace {

using Phase = SoakLedger::Phase;
using Outcome = SoakLedger::Outcome;

SoakCounts Counts(int objects, int routines = 3) {
    SoakCounts c;
    c[SoakCounts::GameObjects] = objects;
    c[SoakCounts::GameObjectInstances] = objects;
    c[SoakCounts::Routines] = routines;
    return c;
}

// Plays levels from..to into the ledger, all with the same content and counts (ten objects more while
// playing than while drawing), memory at rssKb.
void Steady(SoakLedger& ledger, int from, int to, int objects, long rssKb) {
    for (int level = from; level <= to; ++level) {
        ledger.Record(level, Phase::Drawing, "LevelA", Counts(objects));
        ledger.Record(level, Phase::Playing, "LevelA", Counts(objects + 10));
        ledger.OnLevelFinished(level, level % 2 ? Outcome::Win : Outcome::Loss, rssKb);
    }
}

TEST(SoakLedger, SteadyRunPassesAndCountsOutcomes) {
    SoakLedger ledger({10, 1024});
    Steady(ledger, 1, 30, 50, 20000);
    EXPECT_TRUE(ledger.Passed());
    EXPECT_EQ(ledger.levels(), 30);
    EXPECT_EQ(ledger.wins(), 15);
    EXPECT_EQ(ledger.losses(), 15);
    EXPECT_EQ(ledger.RssGrowthKb(), 0);
    EXPECT_EQ(ledger.MaxObjectsFirst(Phase::Drawing), 50);
    EXPECT_EQ(ledger.MaxObjectsLater(Phase::Drawing), 50);
}

TEST(SoakLedger, AnObjectMoreThanTheSameContentHadIsALeftover) {
    SoakLedger ledger({10, 1024});
    Steady(ledger, 1, 20, 50, 20000);
    ledger.Record(21, Phase::Drawing, "LevelA", Counts(51));
    ledger.OnLevelFinished(21, Outcome::Draw, 20000);
    EXPECT_FALSE(ledger.Passed());
    ASSERT_EQ(ledger.growthCount(), 2);  // scene objects and object instances
    const SoakLedger::Growth& g = ledger.growths()[0];
    EXPECT_EQ(g.level, 21);
    EXPECT_EQ(g.what, "gameObjects");
    EXPECT_EQ(g.value, 51);
    EXPECT_EQ(g.reference, 50);
    EXPECT_EQ(g.referenceLevel, 1);
}

TEST(SoakLedger, OtherContentOrFewerObjectsIsNoLeftover) {
    SoakLedger ledger({10, 1024});
    Steady(ledger, 1, 20, 50, 20000);
    ledger.Record(21, Phase::Drawing, "LevelB", Counts(80));  // a bigger level, first seen late
    ledger.Record(22, Phase::Drawing, "LevelA", Counts(49));
    ledger.Record(22, Phase::Playing, "LevelA", Counts(60));  // phases are compared apart
    ledger.OnLevelFinished(22, Outcome::Win, 20000);
    EXPECT_EQ(ledger.growthCount(), 0);
    EXPECT_TRUE(ledger.Passed());
    EXPECT_EQ(ledger.MaxObjectsLater(Phase::Drawing), 80);
}

TEST(SoakLedger, ProcessCountsAreHeldToTheFirstLevels) {
    SoakLedger ledger({10, 1024});
    Steady(ledger, 1, 20, 50, 20000);
    SoakCounts orphan = Counts(50);
    orphan[SoakCounts::GameObjectInstances] = 51;  // an object alive outside every scene
    ledger.Record(21, Phase::Drawing, "LevelB", orphan);
    ledger.Record(22, Phase::Drawing, "LevelC", Counts(50, 4));
    ledger.OnLevelFinished(22, Outcome::Win, 20000);
    EXPECT_FALSE(ledger.Passed());
    std::string what;
    for (const SoakLedger::Growth& g : ledger.growths())
        what += g.what + " ";
    EXPECT_NE(what.find("orphanObjects"), std::string::npos) << what;
    EXPECT_NE(what.find("routines"), std::string::npos) << what;
}

TEST(SoakLedger, MemoryIsMeasuredFromTheBaselineLevel) {
    struct Case {
        long rssAtBaseline, rssEnd;
        bool passes;
    };
    for (const Case& c : {Case{20000, 21023, true}, Case{20000, 21024, false}, Case{25000, 20000, true}}) {
        SoakLedger ledger({10, 1024});
        Steady(ledger, 1, 9, 50, 5000);  // growth before the baseline does not count
        Steady(ledger, 10, 10, 50, c.rssAtBaseline);
        Steady(ledger, 11, 30, 50, c.rssEnd);
        EXPECT_EQ(ledger.rssAtBaselineKb(), c.rssAtBaseline);
        EXPECT_EQ(ledger.RssGrowthKb(), c.rssEnd - c.rssAtBaseline);
        EXPECT_EQ(ledger.Passed(), c.passes) << c.rssAtBaseline << " -> " << c.rssEnd;
    }
}

TEST(SoakLedger, ARunThatEndsBeforeTheBaselineDoesNotPass) {
    SoakLedger ledger({100, 1024});
    Steady(ledger, 1, 60, 50, 20000);
    EXPECT_FALSE(ledger.Passed());
}

// A number after a label in the tool's output; -1 when missing.
long Figure(const std::string& output, const std::string& label) {
    std::smatch m;
    if (!std::regex_search(output, m, std::regex(label + " (-?[0-9]+)")))
        return -1;
    return std::stol(m[1]);
}

TEST(SoakRun, ShortRunLeavesNothingBehind) {
    TempDir data;
    // Memory is not judged here (a short run is too noisy for it): only the counts.
    BinaryRun r =
        RunBinary(std::string(STROKEBLADE_SOAK_BINARY) +
                  " --levels 120 --baseline 40 --report-every 40 --rss-limit-kb 1000000 --data-dir " +
                  data.str() + " --assets " + STROKEBLADE_SOURCE_DIR "/assets");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("soak: PASS (120 of 120 levels)"), std::string::npos) << r.output;
    EXPECT_EQ(Figure(r.output, "counts grew"), 0) << r.output;
    EXPECT_GT(Figure(r.output, "wins"), 0) << r.output;
    EXPECT_GT(Figure(r.output, "losses") + Figure(r.output, "draws"), 0) << r.output;
    // A progress line every 40 levels, with the counts of the last look at the game.
    size_t at = r.output.find("soak: level 120 ");
    ASSERT_NE(at, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("soak: level 80 "), std::string::npos) << r.output;
    std::string last = r.output.substr(at);
    EXPECT_GT(Figure(last, "levelIndex"), 0) << r.output;
    EXPECT_GT(Figure(last, "gameObjects"), 0) << r.output;
    EXPECT_GT(Figure(last, "bodies"), 0) << r.output;
}

TEST(SoakRun, AnObjectLeftBehindEachLevelFailsTheRun) {
    TempDir data;
    BinaryRun r =
        RunBinary(std::string(STROKEBLADE_SOAK_BINARY) +
                  " --levels 12 --baseline 6 --rss-limit-kb 1000000 --leak-on-purpose 1 --data-dir " +
                  data.str() + " --assets " + STROKEBLADE_SOURCE_DIR "/assets");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("soak: FAIL (12 of 12 levels)"), std::string::npos) << r.output;
    EXPECT_GT(Figure(r.output, "counts grew"), 0) << r.output;
    EXPECT_NE(r.output.find("drawing gameObjects"), std::string::npos) << r.output;
}

TEST(SoakRun, BadOptionsAreRefused) {
    for (const char* args : {"--levels 0", "--levels x", "--bogus 1", "--levels"}) {
        BinaryRun r = RunBinary(std::string(STROKEBLADE_SOAK_BINARY) + " " + args);
        EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.output;
        EXPECT_NE(r.output.find("usage: strokeblade-soak"), std::string::npos) << args;
    }
}

}  // namespace
