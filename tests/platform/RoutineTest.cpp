/*
 * Runs small coroutines under a RoutineScheduler and records their progress as numbers, so that
 * the order of steps can be compared exactly. Start runs a routine up to its first wait, and
 * Step(dt) resumes it once that wait is over. A parent that awaits a child goes on when the child
 * ends.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/Log.h"
#include "platform/Routine.h"

namespace {

// The vector is held by reference across waits, so it must outlive the routine; the tests declare
// it before the scheduler.
Routine Child(std::vector<int>& log) {
    log.push_back(10);
    co_await Routine::NextFrame();
    log.push_back(11);
}

Routine InstantChild(std::vector<int>& log) {
    log.push_back(20);
    co_return;
}

Routine Parent(std::vector<int>& log) {
    log.push_back(1);
    co_await Child(log);
    log.push_back(2);
    co_await InstantChild(log);
    log.push_back(3);
    co_await Routine::Seconds(0.05f);
    log.push_back(4);
}

Routine Throws() {
    co_await Routine::NextFrame();
    throw std::runtime_error("boom");
}

TEST(RoutineTest, WaitsAndRunsChildrenToTheirEnd) {
    std::vector<int> log;
    RoutineScheduler s;
    s.Start(Parent(log));
    // Started at once up to the child's first wait.
    EXPECT_EQ(log, (std::vector<int>{1, 10}));
    s.Step(0.02f);
    // The child ends and the parent goes on in the same step; an instant child does not cost a frame.
    EXPECT_EQ(log, (std::vector<int>{1, 10, 11, 2, 20, 3}));
    // The 0.05 s wait outlasts two steps (0.04 s) and ends in the third (0.06 s).
    s.Step(0.02f);
    s.Step(0.02f);
    EXPECT_EQ(log.size(), 6u);
    s.Step(0.02f);
    EXPECT_EQ(log.back(), 4);
    EXPECT_EQ(s.Count(), 0u);
}

TEST(RoutineTest, AnExceptionIsLoggedAndEndsOnlyThatRoutine) {
    LogCapture capture;
    std::vector<int> log;
    RoutineScheduler s;
    s.Start(Throws());
    int id = s.Start(Parent(log));
    s.Step(0.02f);
    EXPECT_TRUE(capture.Contains(LogLevel::Exception, "boom"));
    EXPECT_TRUE(s.IsRunning(id));
    EXPECT_EQ(s.Count(), 1u);
}

TEST(RoutineTest, StoppedRoutineNeverResumes) {
    std::vector<int> log;
    RoutineScheduler s;
    int id = s.Start(Parent(log));
    s.Stop(id);
    s.Step(1.0f);
    EXPECT_EQ(log, (std::vector<int>{1, 10}));
}

}  // namespace
