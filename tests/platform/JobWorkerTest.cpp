// The background job worker that the resource and clip loaders share.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/JobWorker.h"

namespace {

TEST(JobWorkerTest, RunsJobsOneAtATimeInQueueOrderOffTheCallingThread) {
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::atomic<int> running{0};
    bool overlapped = false;
    std::promise<void> last;
    {
        // The inner scope destroys the worker before the results are read, so no job can still be
        // touching the vectors when they are examined without the lock.
        JobWorker worker;
        for (int i = 0; i < 50; ++i) {
            worker.Enqueue([&, i] {
                // fetch_add returns the count before the increment, so anything but 0 means
                // another job is still between here and its fetch_sub. The short sleep widens that
                // window.
                overlapped = overlapped || running.fetch_add(1) != 0;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                {
                    std::lock_guard lock(mutex);
                    order.push_back(i);
                    threads.push_back(std::this_thread::get_id());
                }
                running.fetch_sub(1);
                if (i == 49)
                    last.set_value();
            });
        }
        // The time limit turns a stalled worker into a failed test rather than an endless wait.
        ASSERT_EQ(last.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
    for (std::thread::id id : threads) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(id, threads.front());
    }
}

// At exit the job in hand finishes, the queued ones are dropped unrun, and what they held is released.
TEST(JobWorkerTest, DestroyingTheWorkerFinishesTheJobInHandAndDropsTheRest) {
    std::promise<void> started;
    std::atomic<bool> release{false};
    std::atomic<bool> firstFinished{false};
    std::atomic<int> laterRuns{0};
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    auto worker = std::make_unique<JobWorker>();
    worker->Enqueue([&] {
        started.set_value();
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        firstFinished = true;
    });
    for (int i = 0; i < 5; ++i)
        worker->Enqueue([&laterRuns, held] { ++laterRuns; });
    // From here on only the queued jobs' captures own the integer, so watch expires once all five
    // closures are destroyed.
    held.reset();
    // The first job must be running before the worker is destroyed; still queued, it could be
    // dropped like the others.
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The releaser lets the first job end a while after the worker is being destroyed.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        release = true;
    });
    // Destruction blocks until the job in hand returns. That job spins until release is set, so
    // the releaser has to run on a thread of its own.
    worker.reset();
    releaser.join();
    EXPECT_TRUE(firstFinished);
    EXPECT_EQ(laterRuns, 0);
    EXPECT_TRUE(watch.expired());
}

}  // namespace
