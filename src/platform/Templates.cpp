#include "platform/Templates.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace {

std::map<std::string, ComponentRegistry::Factory>& Factories() {
    static std::map<std::string, ComponentRegistry::Factory> factories;
    return factories;
}

constexpr int kMaxTemplateDepth = 32;

struct PendingComponent {
    Component* component;
    const Json* fields;
    GameObject* templateRoot;
    std::string source;
};

struct Builder {
    std::vector<PendingComponent> pending;
    // Templates referenced while building; kept alive until configuration is done.
    std::vector<std::shared_ptr<const Json>> held;

    void ApplyPose(const Json& node, GameObject* obj, const std::string& source) {
        FieldReader pose(node, obj, source);
        Vec3 p = obj->transform()->localPosition();
        Quat q = obj->transform()->localRotation();
        Vec3 s = obj->transform()->localScale();
        pose.Read("position", p);
        pose.Read("rotation", q);
        if (const Json* sc = pose.Get("scale"); sc && sc->is_number()) {
            float f = 1.0f;
            pose.Read("scale", f);
            s = Vec3(f, f, f);
        } else {
            pose.Read("scale", s);
        }
        obj->transform()->SetLocalPosition(p);
        obj->transform()->SetLocalRotation(q);
        obj->transform()->SetLocalScale(s);
        if (const Json* n = pose.Get("name"); n && n->is_string())
            obj->name = n->get<std::string>();
    }

    GameObject* Build(const Json& node, Transform* parent, GameObject* refRoot, const std::string& source,
                      int depth) {
        if (depth > kMaxTemplateDepth) {
            Log::Errorf("{}: templates nest deeper than {} levels; the rest is left out", source,
                        kMaxTemplateDepth);
            return nullptr;
        }
        if (!node.is_object()) {
            Log::Errorf("{}: an object must be a JSON object", source);
            return nullptr;
        }
        GameObject* obj = nullptr;
        if (auto it = node.find("template"); it != node.end()) {
            if (!it->is_string()) {
                Log::Errorf("{}: field 'template' must be a resource path", source);
                return nullptr;
            }
            std::string path = it->get<std::string>();
            std::shared_ptr<const Json> inner = Templates::Load(path);
            if (!inner)
                return nullptr;
            held.push_back(inner);
            obj = Build(*inner, parent, nullptr, path, depth + 1);
            if (!obj)
                return nullptr;
        } else {
            obj = GameObject::Create("GameObject", parent);
        }
        if (!refRoot)
            refRoot = obj;
        ApplyPose(node, obj, source);
        AddComponents(node, obj, refRoot, source);
        if (auto it = node.find("children"); it != node.end()) {
            if (it->is_array()) {
                for (const Json& child : *it)
                    Build(child, obj->transform(), refRoot, source, depth + 1);
            } else {
                Log::Errorf("{}: field 'children' of '{}' must be an array", source, obj->name);
            }
        }
        if (auto it = node.find("active"); it != node.end()) {
            if (it->is_boolean()) {
                obj->SetActive(it->get<bool>());
            } else {
                Log::Errorf("{}: field 'active' of '{}' must be true or false", source, obj->name);
            }
        }
        return obj;
    }

    void AddComponents(const Json& node, GameObject* obj, GameObject* refRoot, const std::string& source) {
        auto it = node.find("components");
        if (it == node.end())
            return;
        if (!it->is_array()) {
            Log::Errorf("{}: field 'components' of '{}' must be an array", source, obj->name);
            return;
        }
        for (const Json& c : *it) {
            auto type = c.is_object() ? c.find("type") : c.end();
            if (!c.is_object() || type == c.end() || !type->is_string()) {
                Log::Errorf("{}: a component of '{}' has no type name", source, obj->name);
                continue;
            }
            std::string typeName = type->get<std::string>();
            std::unique_ptr<Component> comp = ComponentRegistry::Create(typeName);
            if (!comp) {
                Log::Errorf("{}: unknown component type '{}' on '{}'", source, typeName, obj->name);
                continue;
            }
            Component* raw = obj->AttachComponent(std::move(comp));
            pending.push_back({raw, &c, refRoot, source + ":" + obj->name + "." + typeName});
        }
    }

    void Finish() {
        for (PendingComponent& p : pending) {
            if (p.component->IsDestroyed())
                continue;
            FieldReader reader(*p.fields, p.templateRoot, p.source);
            p.component->Configure(reader);
        }
        for (PendingComponent& p : pending) {
            if (!p.component->IsDestroyed())
                p.component->OnCreated();
        }
    }
};

struct TemplateCache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const Json>> entries;
};

TemplateCache& Cache() {
    static TemplateCache cache;
    return cache;
}

}  // namespace

void ComponentRegistry::Add(const std::string& typeName, Factory factory) {
    Factories()[typeName] = std::move(factory);
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& typeName) {
    auto it = Factories().find(typeName);
    return it == Factories().end() ? nullptr : it->second();
}

bool ComponentRegistry::Has(const std::string& typeName) {
    return Factories().count(typeName) != 0;
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> names;
    for (auto& [name, f] : Factories())
        names.push_back(name);
    return names;
}

std::shared_ptr<const Json> Templates::Load(const std::string& path) {
    {
        std::lock_guard lock(Cache().mutex);
        auto it = Cache().entries.find(path);
        if (it != Cache().entries.end())
            return it->second;
    }
    std::optional<std::string> text = Resources::LoadText(path);
    if (!text)
        return nullptr;
    std::string error;
    std::optional<Json> parsed = ParseJson(*text, error);
    if (!parsed) {
        Log::Errorf("{}: {}", path, error);
        return nullptr;
    }
    auto shared = std::make_shared<const Json>(std::move(*parsed));
    std::lock_guard lock(Cache().mutex);
    Cache().entries[path] = shared;
    return shared;
}

GameObject* Templates::Instantiate(const std::string& path, Transform* parent) {
    std::shared_ptr<const Json> tpl = Load(path);
    if (!tpl)
        return nullptr;
    return Instantiate(*tpl, parent, path);
}

GameObject* Templates::Instantiate(const Json& tpl, Transform* parent, const std::string& source) {
    Builder b;
    GameObject* root = b.Build(tpl, parent, nullptr, source, 0);
    b.Finish();
    return root;
}

void Templates::ClearCache() {
    std::lock_guard lock(Cache().mutex);
    Cache().entries.clear();
}
