#pragma once

#include <functional>
#include <future>
#include <type_traits>
#include <utility>

// Work handed off the main thread. Where the platform has no threads (the browser build) the work runs at
// once on the caller's thread instead, and the future it returns is ready when the call returns; callers
// that poll their future each frame behave the same either way, one frame sooner.
// Run is for one-off work with a result; JobWorker queues work on one thread and follows kThreads too.
namespace Background {

#if defined(__EMSCRIPTEN__)
inline constexpr bool kThreads = false;
#else
inline constexpr bool kThreads = true;
#endif

template <class F, class... Args>
auto Run(F&& f, Args&&... args) -> std::future<std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>> {
    if constexpr (kThreads) {
        return std::async(std::launch::async, std::forward<F>(f), std::forward<Args>(args)...);
    } else {
        using Result = std::invoke_result_t<std::decay_t<F>, std::decay_t<Args>...>;
        std::packaged_task<Result()> task(std::bind(std::forward<F>(f), std::forward<Args>(args)...));
        std::future<Result> result = task.get_future();
        task();
        return result;
    }
}

}  // namespace Background
