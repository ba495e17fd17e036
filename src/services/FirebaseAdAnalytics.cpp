/*
 * Turns each ad parameter, either text or a number, into a custom-named wrapper parameter and
 * passes the event on with their order kept; numbers go as doubles.
 */
#include "services/FirebaseAdAnalytics.h"

namespace Oxnar::HyperCasual {

void FirebaseAdAnalytics::AddEvent(const std::string& eventName, const std::vector<Param>& parameters) {
    std::vector<Oxnar::FirebaseWrapper::Param> params;
    params.reserve(parameters.size());
    for (const Param& p : parameters) {
        if (const auto* text = std::get_if<std::string>(&p.value))
            params.emplace_back(p.name, *text);
        else
            params.emplace_back(p.name, std::get<double>(p.value));
    }
    analytics_.AddEvent(eventName, std::move(params));
}

}  // namespace Oxnar::HyperCasual
