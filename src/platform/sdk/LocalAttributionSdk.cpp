/*
 * Turns attribution calls into JSON records for the recorder; Start also sets the flag that
 * Started() returns, which TrackAdRevenue does not consult.
 */
#include "platform/sdk/LocalAttributionSdk.h"

// An environment other than Production is recorded as "sandbox", and an empty token gives
// appTokenGiven false.
void LocalAttributionSdk::Start(const std::string& appToken, Environment environment) {
    started_ = true;
    recorder_.Record(
        Json{{"sdk", "attribution"},
             {"call", "start"},
             {"appTokenGiven", !appToken.empty()},
             {"environment", environment == Environment::Production ? "production" : "sandbox"}});
}

void LocalAttributionSdk::TrackAdRevenue(const AdRevenue& adRevenue) {
    recorder_.Record(Json{{"sdk", "attribution"},
                          {"call", "trackAdRevenue"},
                          {"source", adRevenue.source},
                          {"revenue", adRevenue.revenue},
                          {"currency", adRevenue.currency},
                          {"network", adRevenue.adRevenueNetwork},
                          {"adUnit", adRevenue.adRevenueUnit},
                          {"placement", adRevenue.adRevenuePlacement}});
}
