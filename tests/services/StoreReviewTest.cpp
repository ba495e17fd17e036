// The store-review request started on a routine runner: it runs there, asks and launches once, and tells
// the caller at its end, also after an error.
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/sdk/LocalStoreReview.h"
#include "services/StoreReview.h"

namespace {

using Oxnar::HyperCasual::StoreReview;

// Copies of what one request did, taken before the review object and the runner of RunRequest are
// destroyed.
struct ReviewRun {
    int completions = 0;
    int launches = 0;
    bool loggedEnd = false;
};

ReviewRun RunRequest(IStoreReview::ErrorCode requestError) {
    LocalStoreReview review;
    review.requestError = requestError;
    RoutineScheduler runner;
    LogCapture log;
    ReviewRun run;
    // The completion counts up and does not set a flag, so a second call would be noticed. The
    // review object must outlive the routine that uses it.
    const int id = StoreReview::RequestReview(runner, [&run] { ++run.completions; }, &review);
    // Five frames are the limit, so a routine that does not end fails the check below instead of
    // looping.
    for (int frame = 0; frame < 5 && runner.IsRunning(id); ++frame)
        runner.Step(1.0f / 60.0f);
    EXPECT_FALSE(runner.IsRunning(id));
    EXPECT_EQ(review.requests, 1);
    run.launches = review.launches;
    run.loggedEnd = log.Contains("CoAndroidReview end : ");
    return run;
}

TEST(StoreReview, RequestReviewRunsOnTheGivenRunnerAndCompletesOnce) {
    const ReviewRun ok = RunRequest(IStoreReview::ErrorCode::NoError);
    EXPECT_EQ(ok.completions, 1);
    EXPECT_EQ(ok.launches, 1);
    EXPECT_TRUE(ok.loggedEnd);

    const ReviewRun failed = RunRequest(IStoreReview::ErrorCode::ErrorRequestingFlow);
    EXPECT_EQ(failed.completions, 1) << "the caller hears of the end after an error too";
    // An error while requesting the flow skips the launch and the closing log line, but the
    // completion still runs.
    EXPECT_EQ(failed.launches, 0);
    EXPECT_FALSE(failed.loggedEnd);
}

}  // namespace
