#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One background thread that runs queued jobs one at a time, in the order they were queued. The thread starts
// with the first job. Destroying the worker lets the job in hand finish, drops the jobs still queued (nobody
// waits for them at exit) and joins the thread.
// Where the platform has no threads (Background::kThreads is false) each job runs at once on the caller's
// thread instead, before Enqueue returns; callers that poll for the job's result see it one frame sooner.
class JobWorker {
public:
    using Job = std::function<void()>;

    JobWorker() = default;
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    void Enqueue(Job job);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::thread thread_;
};
