#pragma once

#include <functional>

#include "platform/Routine.h"
#include "platform/sdk/IStoreReview.h"

namespace Oxnar::HyperCasual {

// The one-time store-review request: asks the store-review API for a review flow, launches it and waits until
// it has finished. Errors end the request after one error line; the game learns nothing more.
class StoreReview {
public:
    // On the process-wide store-review API unless one is given.
    static Routine CoRequestReview(IStoreReview* api = nullptr);
    static Routine CoRequestReview(std::function<void()> onComplete, IStoreReview* api = nullptr);
    // Starts the request with onComplete on the routines of runner (App::Routines() for the game) and
    // returns the routine's id there.
    static int RequestReview(RoutineScheduler& runner, std::function<void()> onComplete,
                             IStoreReview* api = nullptr);
};

}  // namespace Oxnar::HyperCasual
