#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/Log.h"

namespace Oxnar {

// The one place that knows the advertising and attribution keys. Every key is empty ("none") in this base
// class, and an empty key switches off whatever depends on it. A game ships one concrete provider, found by
// Instantiate among the known provider classes.
class AdKeys {
public:
    static constexpr const char* kClassName = "AdKeys";

    virtual ~AdKeys() = default;

    virtual std::string MediationSdkKey() const { return {}; }
    virtual std::string InterstitialAdUnitId() const { return {}; }
    virtual std::string RewardedAdUnitId() const { return {}; }
    virtual std::string BannerAdUnitId() const { return {}; }
    virtual std::string ConversionApiKey() const { return {}; }
    virtual std::string AttributionAppToken() const { return {}; }

    // One known provider class, in declaration order.
    struct ProviderClass {
        std::string name;
        std::type_index type;
        bool manual;  // providers built by hand are never picked automatically
        std::function<std::unique_ptr<AdKeys>()> create;
    };
    // The known provider classes; the game's own are listed first. Tests may replace the list.
    static std::vector<ProviderClass>& ProviderClasses();

    static std::unique_ptr<AdKeys> Instantiate() { return InstantiateDerivative<AdKeys>(); }

    // The first known class, in declaration order, that is neither T itself nor a hand-built provider and
    // derives from T; T itself (logged as an error) when there is none.
    template <typename T>
    static std::unique_ptr<T> InstantiateDerivative() {
        for (const ProviderClass& c : ProviderClasses()) {
            if (c.manual || c.type == std::type_index(typeid(T)))
                continue;
            std::unique_ptr<AdKeys> candidate = c.create();
            if (auto* derived = dynamic_cast<T*>(candidate.get())) {
                candidate.release();
                return std::unique_ptr<T>(derived);
            }
        }
        Log::Error(std::string(T::kClassName) + " の派生クラスが見当たりません。");
        return std::make_unique<T>();
    }
};

}  // namespace Oxnar
