#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
// Standard libraries that still keep coroutines under experimental (the browser build's).
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <exception>
#include <utility>
#include <vector>

// A resumable routine (C++20 coroutine). Inside one:
//   co_await Routine::NextFrame();        wait one frame
//   co_await Routine::Seconds(1.5f);      wait 1.5 s of game time
//   co_await SomeOtherRoutine();          run another routine to its end
// A scheduler steps top-level routines once per rendered frame. An exception escaping a routine is logged and
// ends that routine only.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        float waitSeconds = 0.0f;  // game time still to wait before the next resume
        Handle child;              // routine being run to its end, if any
        bool started = false;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    struct FrameAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle) const noexcept {}
        void await_resume() const noexcept {}
    };
    struct SecondsAwaiter {
        float seconds;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h) const noexcept { h.promise().waitSeconds = seconds; }
        void await_resume() const noexcept {}
    };
    // Runs the awaited routine at once up to its first wait; the caller goes on when it has ended.
    struct ChildAwaiter {
        Routine& child;
        bool await_ready() const noexcept { return !child.handle_ || child.handle_.done(); }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };

    static FrameAwaiter NextFrame() { return {}; }
    static SecondsAwaiter Seconds(float s) { return {s}; }

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Destroy(); }

    ChildAwaiter operator co_await() & { return ChildAwaiter{*this}; }
    ChildAwaiter operator co_await() && { return ChildAwaiter{*this}; }

    bool Done() const { return !handle_ || handle_.done(); }
    // Advances by one frame of dt game seconds; returns true once the routine has ended.
    bool Step(float dt);

private:
    static bool StepHandle(Handle h, float dt);
    static void ResumeUntilWait(Handle h);
    void Destroy();

    Handle handle_;
};

// Steps its routines once per frame, in the order they were started.
class RoutineScheduler {
public:
    RoutineScheduler() { routines_.reserve(16); }
    // Starts a routine: it runs at once up to its first wait.
    int Start(Routine routine);
    void Stop(int id);
    void StopAll() { routines_.clear(); }
    void Step(float dt);
    size_t Count() const { return routines_.size(); }
    bool IsRunning(int id) const;

private:
    struct Entry {
        int id;
        Routine routine;
    };
    std::vector<Entry> routines_;
    int nextId_ = 1;
};
