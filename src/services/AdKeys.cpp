/*
 * Builds the provider list on the first call and returns that same modifiable list afterwards; as
 * listed, Instantiate picks AdKeysInkfoil, because AdKeysManual is marked manual and skipped.
 */
#include "services/AdKeys.h"

#include "services/AdKeysInkfoil.h"
#include "services/AdKeysManual.h"

namespace Oxnar {

std::vector<AdKeys::ProviderClass>& AdKeys::ProviderClasses() {
    static std::vector<ProviderClass> classes = {
        {AdKeysInkfoil::kClassName, std::type_index(typeid(AdKeysInkfoil)), false,
         [] { return std::unique_ptr<AdKeys>(std::make_unique<AdKeysInkfoil>()); }},
        {AdKeysManual::kClassName, std::type_index(typeid(AdKeysManual)), true,
         [] { return std::unique_ptr<AdKeys>(std::make_unique<AdKeysManual>("", "", "", "", "")); }},
    };
    return classes;
}

}  // namespace Oxnar
