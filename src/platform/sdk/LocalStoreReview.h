#pragma once

#include "platform/sdk/IStoreReview.h"

// The store-review API of a machine without a store: every request and launch completes at once and is
// counted, so a developer or a test can see that the game asked. Errors can be set to try the failure paths.
class LocalStoreReview : public IStoreReview {
public:
    std::shared_ptr<const Operation> RequestReviewFlow() override;
    std::shared_ptr<const Operation> LaunchReviewFlow(const Operation& request) override;

    int requests = 0;
    int launches = 0;
    ErrorCode requestError = ErrorCode::NoError;
    ErrorCode launchError = ErrorCode::NoError;
};
