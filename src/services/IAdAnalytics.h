#pragma once

#include <string>
#include <variant>
#include <vector>

namespace Oxnar::HyperCasual {

// Where the ad service sends its analytics events: revenue events with custom parameters, and error events.
// The system service hands in its analytics wrapper through this.
class IAdAnalytics {
public:
    struct Param {
        std::string name;
        std::variant<std::string, double> value;
    };

    virtual ~IAdAnalytics() = default;
    virtual void AddEvent(const std::string& eventName, const std::vector<Param>& parameters) = 0;
    virtual void AddErrorEvent(const std::string& message) = 0;
};

}  // namespace Oxnar::HyperCasual
