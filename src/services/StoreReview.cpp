/*
 * Runs the store-review flow as a routine in two stages, request and launch, each waited for one
 * frame at a time. The launch needs the finished request, so a failed request ends the routine
 * early. The overload with onComplete wraps the plain one, and RequestReview starts that wrapper
 * on a scheduler.
 */
#include "services/StoreReview.h"

#include <memory>
#include <utility>

#include "platform/Log.h"
#include "platform/sdk/SdkRegistry.h"

namespace Oxnar::HyperCasual {

namespace {

// Taking the pointer by value keeps the operation alive while the routine is suspended. A null
// operation counts as finished; the caller reports it as Unavailable.
Routine CoWaitFor(std::shared_ptr<const IStoreReview::Operation> operation) {
    while (operation && !operation->done)
        co_await Routine::NextFrame();
}

}  // namespace

Routine StoreReview::CoRequestReview(IStoreReview* api) {
    // The reference is used again after the wait, so a given api has to outlive the routine.
    IStoreReview& review = api ? *api : SdkRegistry::StoreReview();
    std::shared_ptr<const IStoreReview::Operation> request = review.RequestReviewFlow();
    co_await CoWaitFor(request);
    Log::Info("CoAndroidReview: RequestReviewFlow()");
    if (!request || request->error != IStoreReview::ErrorCode::NoError) {
        Log::Error(
            std::string("RequestReviewFlow Error: ") +
            IStoreReview::ErrorCodeName(request ? request->error : IStoreReview::ErrorCode::Unavailable));
        co_return;
    }
    std::shared_ptr<const IStoreReview::Operation> launch = review.LaunchReviewFlow(*request);
    Log::Info("CoAndroidReview: LauncheReviewFlow()");
    co_await CoWaitFor(launch);
    const IStoreReview::ErrorCode error = launch ? launch->error : IStoreReview::ErrorCode::Unavailable;
    if (error != IStoreReview::ErrorCode::NoError)
        Log::Error(std::string("LaunchReviewFlow Error: ") + IStoreReview::ErrorCodeName(error));
    Log::Info(std::string("CoAndroidReview end : ") + IStoreReview::ErrorCodeName(error));
}

Routine StoreReview::CoRequestReview(std::function<void()> onComplete, IStoreReview* api) {
    co_await CoRequestReview(api);
    // Reached after a failed review too, because errors are logged and the inner routine returns
    // normally.
    if (onComplete)
        onComplete();
}

int StoreReview::RequestReview(RoutineScheduler& runner, std::function<void()> onComplete, IStoreReview* api) {
    return runner.Start(CoRequestReview(std::move(onComplete), api));
}

}  // namespace Oxnar::HyperCasual
