/*
 * Loads a list of blade materials by name and hands them out by exact name.
 */
#include "fighters/BladeMaterialHolder.h"

#include "platform/FieldReader.h"
#include "platform/Log.h"

void BladeMaterialHolder::Configure(FieldReader& fields) {
    std::vector<std::string> names;
    fields.Read("materials", names);
    // An absent or empty list keeps the materials already held.
    if (names.empty())
        return;
    materials.clear();
    for (const std::string& n : names) {
        MaterialPtr m = Material::Load(n);
        if (m) {
            materials.push_back(m);
        } else {
            // A missing material is left out, so positions here need not match the configured
            // names.
            Log::Errorf("{}: blade material '{}' is missing", fields.source(), n);
        }
    }
}

MaterialPtr BladeMaterialHolder::Find(const std::string& name) const {
    for (const MaterialPtr& m : materials) {
        if (m && m->name == name)
            return m;
    }
    return nullptr;
}
