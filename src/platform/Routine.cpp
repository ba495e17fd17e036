/*
 * Runs coroutines frame by frame: the scheduler steps its routines, and StepHandle descends
 * through awaited children, so a parent waits until its child has ended. The promise carries the
 * state between frames, namely the remaining wait and the running child.
 */
#include "platform/Routine.h"

#include <algorithm>

#include "platform/Log.h"

// Returning normally lets the coroutine reach its final suspend point, so done() becomes true
// after the log entry.
void Routine::promise_type::unhandled_exception() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Log::Exception(e, "in a routine");
    } catch (...) {
        Log::Exception("unknown exception", "in a routine");
    }
}

void Routine::Destroy() {
    if (handle_) {
        handle_.destroy();
        handle_ = {};
    }
}

void Routine::ResumeUntilWait(Handle h) {
    h.promise().started = true;
    h.resume();
}

bool Routine::ChildAwaiter::await_suspend(Handle parent) {
    Handle c = child.handle_;
    if (!c.promise().started)
        ResumeUntilWait(c);
    if (c.done())
        return false;  // ended in its first step: the parent goes on at once
    parent.promise().child = c;
    return true;
}

// One frame of a routine: first its running child, then its own wait, then its own code.
bool Routine::StepHandle(Handle h, float dt) {
    auto& p = h.promise();
    if (!p.started) {
        ResumeUntilWait(h);
        return h.done();
    }
    if (p.child) {
        if (!StepHandle(p.child, dt))
            return false;
        // Cleared before the resume below, because the parent may destroy the child's frame as it
        // goes on.
        p.child = {};
    } else if (p.waitSeconds > 0.0f) {
        // Seconds(0.05f) with dt 0.02 leaves 0.03, 0.01, then -0.01, so the third step resumes;
        // the excess is dropped.
        p.waitSeconds -= dt;
        if (p.waitSeconds > 0.0f)
            return false;
        p.waitSeconds = 0.0f;
    }
    h.resume();
    return h.done();
}

bool Routine::Step(float dt) {
    if (Done())
        return true;
    return StepHandle(handle_, dt);
}

int RoutineScheduler::Start(Routine routine) {
    int id = nextId_++;
    // A routine that ends here is not stored, yet its id is still returned, and IsRunning then
    // gives false.
    routine.Step(0.0f);
    if (!routine.Done())
        routines_.push_back({id, std::move(routine)});
    return id;
}

void RoutineScheduler::Stop(int id) {
    std::erase_if(routines_, [id](const Entry& e) { return e.id == id; });
}

bool RoutineScheduler::IsRunning(int id) const {
    return std::any_of(routines_.begin(), routines_.end(), [id](const Entry& e) { return e.id == id; });
}

void RoutineScheduler::Step(float dt) {
    // Routines started during this step are stepped from the next frame on.
    size_t n = routines_.size();
    for (size_t i = 0; i < n && i < routines_.size(); ++i)
        routines_[i].routine.Step(dt);
    std::erase_if(routines_, [](const Entry& e) { return e.routine.Done(); });
}
