// The level editor's scripted pointer and the balancer figures it reads back.
#include <gtest/gtest.h>

#include <map>

#include "game/BalanceJob.h"
#include "game/PointerScript.h"
#include "support/TempDir.h"

namespace {

// Answers the script's two questions from plain fields, so a test decides which buttons exist and
// when a condition comes true. Both methods are const and change nothing here; the tests alter
// `buttons` and `balanced` between frames.
struct FakeHost : PointerScript::Host {
    std::map<std::string, Vec2> buttons;
    bool balanced = false;
    bool ButtonCentre(const std::string& name, Vec2& centre) const override {
        auto it = buttons.find(name);
        if (it == buttons.end())
            return false;
        // Written only when the button is found; for an unknown name the caller's `centre` keeps
        // what it held.
        centre = it->second;
        return true;
    }
    // Any name but "balanced" never holds, so a script waiting on another condition would wait for
    // good with this host.
    bool ConditionHolds(const std::string& condition) const override {
        return condition == "balanced" && balanced;
    }
};

// Each `Next` call is one frame. A point takes one frame with the pointer down, "up": 2 takes two
// frames lifted at the last point, and a click takes two: pressed at the button's centre, then
// released there. "until" keeps the pointer up where it was while the condition is false.
TEST(PointerScript, PlaysPointsWaitsClicksAndConditionsFrameByFrame) {
    std::string error;
    std::optional<PointerScript> script = PointerScript::Parse(
        R"([[10, 20], [30, 40], {"up": 2}, {"click": "Save"}, {"until": "balanced"}, [5, 6]])", error);
    ASSERT_TRUE(script) << error;
    FakeHost host;
    host.buttons["Save"] = {200, 50};
    struct Expect {
        bool down;
        float x, y;
        bool ended;
    };
    const Expect expected[] = {
        {true, 10, 20, false},  {true, 30, 40, false},   {false, 30, 40, false},  {false, 30, 40, false},
        {true, 200, 50, false}, {false, 200, 50, false}, {false, 200, 50, false},  // waiting for the balancer
    };
    for (const Expect& e : expected) {
        PointerScript::Frame f = script->Next(host, error);
        EXPECT_EQ(f.pointerDown, e.down);
        EXPECT_EQ(f.position.x, e.x);
        EXPECT_EQ(f.position.y, e.y);
        EXPECT_EQ(f.ended, e.ended);
    }
    // Once the condition holds, the wait costs no further frame: this same call already presses at
    // (5, 6), and the one after it reports the end.
    host.balanced = true;
    PointerScript::Frame f = script->Next(host, error);
    EXPECT_TRUE(f.pointerDown);
    EXPECT_EQ(f.position.x, 5);
    EXPECT_TRUE(script->Next(host, error).ended);
    EXPECT_TRUE(error.empty()) << error;
}

// The stroke is still down at x 10 when the click starts, so a frame lifted at 10 comes before the
// press at 200; without it the stroke would run on into the button. In the script above, "up" had
// already lifted the pointer, and no such frame appears.
TEST(PointerScript, AClickRightAfterAStrokeReleasesTheStrokeFirst) {
    std::string error;
    std::optional<PointerScript> script = PointerScript::Parse(R"([[10, 20], {"click": "Save"}])", error);
    ASSERT_TRUE(script) << error;
    FakeHost host;
    host.buttons["Save"] = {200, 50};
    const std::pair<bool, float> expected[] = {{true, 10}, {false, 10}, {true, 200}, {false, 200}};
    for (const auto& [down, x] : expected) {
        PointerScript::Frame f = script->Next(host, error);
        EXPECT_EQ(f.pointerDown, down) << x;
        EXPECT_EQ(f.position.x, x);
    }
    EXPECT_TRUE(script->Next(host, error).ended);
}

TEST(PointerScript, AClickOnAMissingButtonIsSkippedAndReported) {
    std::string error;
    std::optional<PointerScript> script = PointerScript::Parse(R"([{"click": "Nope"}, [1, 2]])", error);
    ASSERT_TRUE(script) << error;
    FakeHost host;
    // One call both reports the missing button and plays the step after it, so the skipped click
    // takes no frame and the script goes on.
    PointerScript::Frame f = script->Next(host, error);
    EXPECT_NE(error.find("no button named Nope"), std::string::npos);
    EXPECT_TRUE(f.pointerDown);
    EXPECT_EQ(f.position.x, 1);
}

// Steps are counted from 0: in the third case the first point is good and the second is named as
// step 1. Only a fragment of each message is compared, so the wording around it may change.
TEST(PointerScript, MalformedScriptsNameTheStep) {
    const std::pair<const char*, const char*> cases[] = {
        {"{}", "expected a JSON array"},
        {"[[1]]", "step 0: a point"},
        {"[[1, 2], [1, \"a\"]]", "step 1: a point"},
        {"[{\"up\": 0}]", "step 0: \"up\""},
        {"[{\"click\": 3}]", "step 0: \"click\" takes a name"},
        {"[{\"jump\": 1}]", "step 0: expected"},
        {"[true]", "step 0: expected [x, y]"},
        {"[1e999, 2]", ""},
    };
    for (const auto& [text, expected] : cases) {
        // Fresh for each case, so a message left by an earlier script can't satisfy the check.
        std::string error;
        EXPECT_FALSE(PointerScript::Parse(text, error)) << text;
        EXPECT_NE(error.find(expected), std::string::npos) << text << " -> " << error;
    }
    TempDir dir;
    std::string error;
    EXPECT_FALSE(PointerScript::LoadFile((dir.path() / "none.json").string(), error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

// The figures are found by line: "noise" before them is passed over, and the short keys "win",
// "loss" and "draw" fill `wins`, `losses` and `draws`.
TEST(BalanceJob, ReadsTheBalancerLineAmongOtherOutput) {
    BalanceJob::Figures f;
    EXPECT_TRUE(BalanceJob::ParseFigures(
        "noise\n{\"index\":2,\"name\":\"Level03\",\"win\":5,\"loss\":30,\"draw\":3,\"nothingWins\":false,"
        "\"winningStrokes\":[\"arc\"]}\n",
        f));
    EXPECT_EQ(f.index, 2);
    EXPECT_EQ(f.name, "Level03");
    EXPECT_EQ(f.wins, 5);
    EXPECT_EQ(f.losses, 30);
    EXPECT_EQ(f.draws, 3);
    EXPECT_FALSE(f.nothingWins);
    // A count given as a string is refused rather than converted, and so is text that isn't JSON.
    EXPECT_FALSE(BalanceJob::ParseFigures("{\"index\":2,\"win\":\"5\"}\nnot json\n", f));
}

// One job object goes through all four runs, so `Start` has to work again after a finished and
// after a failed run.
TEST(BalanceJob, RunsAChildWithoutAShellAndReportsItsEnd) {
    BalanceJob job;
    // The arguments reach the child as they are: no shell splits or expands them.
    ASSERT_TRUE(job.Start("/bin/echo", {R"({"index":1,"win":2,"loss":3,"draw":4,"nothingWins":true})"}));
    // `Poll` moves the job on, so it must be called until the state leaves Running; `state()` then
    // gives the result it reached.
    while (job.Poll() == BalanceJob::State::Running) {
    }
    ASSERT_EQ(job.state(), BalanceJob::State::Done) << job.error();
    EXPECT_EQ(job.figures().wins, 2);
    EXPECT_TRUE(job.figures().nothingWins);

    // echo itself succeeds here, yet the run counts as Failed because its output holds no line of
    // figures.
    ASSERT_TRUE(job.Start("/bin/echo", {"$(touch /tmp/never) ; no figures"}));
    while (job.Poll() == BalanceJob::State::Running) {
    }
    EXPECT_EQ(job.state(), BalanceJob::State::Failed);
    EXPECT_NE(job.error().find("no figures"), std::string::npos) << job.error();

    // A program that can't be started is reported by `Start` itself, with the state already Failed
    // and no `Poll` needed.
    EXPECT_FALSE(job.Start("/nonexistent/strokeblade-balance", {}));
    EXPECT_EQ(job.state(), BalanceJob::State::Failed);

    // The child would run for 30 seconds, so it is still going when `Stop` is called; the job must
    // be Idle at once, without a `Poll`.
    ASSERT_TRUE(job.Start("/bin/sleep", {"30"}));
    job.Stop();
    EXPECT_EQ(job.state(), BalanceJob::State::Idle);
}

}  // namespace
