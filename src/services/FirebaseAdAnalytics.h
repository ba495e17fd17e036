#pragma once

#include "services/FirebaseWrapper.h"
#include "services/IAdAnalytics.h"

namespace Oxnar::HyperCasual {

// The ad service's analytics, sent through the analytics wrapper: every parameter is a custom-named one.
class FirebaseAdAnalytics : public IAdAnalytics {
public:
    explicit FirebaseAdAnalytics(Oxnar::FirebaseWrapper& analytics) : analytics_(analytics) {}

    void AddEvent(const std::string& eventName, const std::vector<Param>& parameters) override;
    void AddErrorEvent(const std::string& message) override { analytics_.AddErrorEvent(message); }

private:
    Oxnar::FirebaseWrapper& analytics_;
};

}  // namespace Oxnar::HyperCasual
