#pragma once

#include <memory>

// What the game needs of a store-review API: ask for a review flow, then launch it. Each step completes later
// (Done) with an error code; the store alone decides whether a review form is shown.
class IStoreReview {
public:
    enum class ErrorCode { NoError, Unavailable, PlayStoreNotFound, ErrorRequestingFlow, ErrorLaunchingFlow };

    struct Operation {
        bool done = false;
        ErrorCode error = ErrorCode::NoError;
    };

    virtual ~IStoreReview() = default;
    virtual std::shared_ptr<const Operation> RequestReviewFlow() = 0;
    // Launches the flow that the finished request gave.
    virtual std::shared_ptr<const Operation> LaunchReviewFlow(const Operation& request) = 0;

    static const char* ErrorCodeName(ErrorCode code);
};
