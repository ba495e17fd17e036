// The ad service's events through the analytics wrapper: revenue with its custom parameters, and the display
// failure as an error event.
#include <gtest/gtest.h>

#include "FakeAnalyticsSdk.h"
#include "services/FileWriter.h"
#include "services/FirebaseAdAnalytics.h"
#include "services/FirebaseWrapper.h"
#include "support/TempDir.h"

using Oxnar::FirebaseWrapper;
using Oxnar::HyperCasual::FirebaseAdAnalytics;

namespace {

TEST(FirebaseAdAnalytics, RevenueAndErrorEventsReachTheSdkWithTheirParameters) {
    TempDir dir;
    Oxnar::FileWriter writer;
    auto sdk = std::make_unique<FakeAnalyticsSdk>();
    // The raw pointer is taken before the move below, because sdk is null afterwards. The wrapper
    // then owns the fake, so this pointer is good only while wrapper lives.
    FakeAnalyticsSdk* fake = sdk.get();
    FirebaseWrapper wrapper(writer, (dir.path() / FirebaseWrapper::kCacheFileName).string(), std::move(sdk));
    wrapper.Initialize(false, false);
    wrapper.SetUserProperty({});
    // The fake's dependency check ends when the test says so, here with success and before either
    // event is added.
    fake->FinishCheck(IAnalyticsSdk::DependencyStatus::Available);

    FirebaseAdAnalytics analytics(wrapper);
    analytics.AddEvent("ox_revenue", {{"placement", std::string("rewarded")}, {"revenue", 0.0125}});
    analytics.AddErrorEvent("AddService.RewardedDisplayFailed");

    const auto& calls = fake->calls;
    ASSERT_GE(calls.size(), 2u);
    // Only the last two calls are examined, so anything sent during set-up does not matter. The
    // size check above keeps the subtraction from wrapping below zero.
    const auto& revenue = calls[calls.size() - 2];
    EXPECT_EQ(revenue.name, "ox_revenue");
    EXPECT_EQ(ParamText(revenue, "placement"), "rewarded");
    EXPECT_EQ(ParamText(revenue, "revenue"), "0.0125");
    // The error text travels as the "arg" parameter of a fixed event name, not as the name itself.
    EXPECT_EQ(calls.back().name, "ox_error");
    EXPECT_EQ(ParamText(calls.back(), "arg"), "AddService.RewardedDisplayFailed");
}

}  // namespace
