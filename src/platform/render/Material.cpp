/*
 * Loads materials by name from JSON text and keeps them in a process-wide map. Load checks the map
 * under the lock, reads and parses with the lock released, then locks again to store the result.
 * Failures are not stored, so a later call tries again.
 */
#include "platform/render/Material.h"

#include <map>
#include <mutex>

#include "platform/FieldReader.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace {
struct MaterialCache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Material>> entries;
};
MaterialCache& Cache() {
    // Built on first use, and C++ makes that initialisation thread-safe.
    static MaterialCache cache;
    return cache;
}

std::shared_ptr<Material> Parse(const std::string& name, const std::string& text) {
    std::string error;
    std::optional<Json> json = ParseJson(text, error);
    std::string source = "Materials/" + name;
    if (!json) {
        Log::Errorf("{}: {}", source, error);
        return nullptr;
    }
    auto m = std::make_shared<Material>();
    // Set before reading, as the default for the "name" field; the cache key stays the requested
    // name either way.
    m->name = name;
    FieldReader r(*json, nullptr, source);
    r.Read("name", m->name);
    r.Read("color", m->color);
    r.Read("emission", m->emission);
    r.Read("smoothness", m->smoothness);
    r.Read("transparent", m->transparent);
    return m;
}
}  // namespace

std::shared_ptr<Material> Material::Load(const std::string& name) {
    {
        std::lock_guard lock(Cache().mutex);
        auto it = Cache().entries.find(name);
        if (it != Cache().entries.end())
            return it->second;
    }
    std::optional<std::string> text = Resources::LoadText("Materials/" + name);
    if (!text)
        return nullptr;
    std::shared_ptr<Material> m = Parse(name, *text);
    if (!m)
        return nullptr;
    std::lock_guard lock(Cache().mutex);
    // If two threads miss together, the later store replaces the earlier entry, and the first
    // caller keeps its own object.
    Cache().entries[name] = m;
    return m;
}

std::shared_ptr<Material> Material::Fallback() {
    // One instance serves all callers, so editing it affects each of them.
    static std::shared_ptr<Material> fallback = std::make_shared<Material>("Fallback", Color(1, 0, 1, 1));
    return fallback;
}

void Material::ClearCache() {
    std::lock_guard lock(Cache().mutex);
    // Materials still held elsewhere stay alive; the next Load builds a new object.
    Cache().entries.clear();
}
