/*
 * Describes what an attribution SDK binding must offer: a start with token and environment, then
 * reports of ad revenue, each built as an AdRevenue value.
 */
#pragma once

#include <string>

// The first attribution SDK: started with an app token; receives ad-revenue reports.
class IAttributionSdk {
public:
    enum class Environment { Sandbox, Production };

    struct AdRevenue {
        std::string source;
        double revenue = 0.0;
        std::string currency;
        std::string adRevenueNetwork;
        std::string adRevenueUnit;
        std::string adRevenuePlacement;

        explicit AdRevenue(std::string source_) : source(std::move(source_)) {}
        // Sets amount and currency together; until then the report holds 0 and an empty currency.
        void SetRevenue(double amount, std::string currency_) {
            revenue = amount;
            currency = std::move(currency_);
        }
    };

    virtual ~IAttributionSdk() = default;
    virtual void Start(const std::string& appToken, Environment environment) = 0;
    virtual void TrackAdRevenue(const AdRevenue& adRevenue) = 0;
};
