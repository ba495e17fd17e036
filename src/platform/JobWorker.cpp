/*
 * Enqueue and the destructor pass jobs and the stop flag to Run through fields guarded by one
 * mutex, and wake it through one condition variable.
 */
#include "platform/JobWorker.h"

#include <utility>

#include "platform/Background.h"

JobWorker::~JobWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void JobWorker::Enqueue(Job job) {
    if constexpr (!Background::kThreads) {
        job();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
}

void JobWorker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Tested before the queue is touched, so a stop wins over jobs still waiting. Past
            // this point the wait's condition guarantees a job at the front.
            if (stopping_)
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Run and release the job (and whatever it holds) outside the lock.
        job();
    }
}
