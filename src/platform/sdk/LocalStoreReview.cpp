/*
 * Answers review requests and launches with operations that are already complete, whose errors
 * come from the public fields as they stand at the call.
 */
#include "platform/sdk/LocalStoreReview.h"

#include "platform/Log.h"

const char* IStoreReview::ErrorCodeName(ErrorCode code) {
    switch (code) {
        case ErrorCode::NoError:
            return "NoError";
        case ErrorCode::Unavailable:
            return "Unavailable";
        case ErrorCode::PlayStoreNotFound:
            return "PlayStoreNotFound";
        case ErrorCode::ErrorRequestingFlow:
            return "ErrorRequestingFlow";
        case ErrorCode::ErrorLaunchingFlow:
            return "ErrorLaunchingFlow";
    }
    return "Unavailable";
}

std::shared_ptr<const IStoreReview::Operation> LocalStoreReview::RequestReviewFlow() {
    ++requests;
    Log::Info("LocalStoreReview: review flow requested");
    // The error is copied into the result, so changing requestError afterwards affects only later
    // requests.
    return std::make_shared<Operation>(Operation{true, requestError});
}

// The request passed in is ignored: even after one that failed with ErrorRequestingFlow, the
// launch reports launchError alone.
std::shared_ptr<const IStoreReview::Operation> LocalStoreReview::LaunchReviewFlow(const Operation&) {
    ++launches;
    Log::Info("LocalStoreReview: review flow launched");
    return std::make_shared<Operation>(Operation{true, launchError});
}
