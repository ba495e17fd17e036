/*
 * Turns JSON templates into live game objects, and holds the two tables this needs: component
 * factories by type name and parsed templates by path. Instantiate hands the JSON to a Builder,
 * whose Build walks the tree, creates objects and attaches components, but only queues their
 * configuration. Finish then works through that queue once the whole tree exists. A mistake in the
 * tree's shape is reported with its file and place, and the part concerned is left out while the
 * rest is still built. Factories must be registered before a template that names them is
 * instantiated.
 */
#include "platform/Templates.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace {

// A function-local static is constructed on first use, so Add can be called from static
// initialisers in other source files, whatever order they run in.
std::map<std::string, ComponentRegistry::Factory>& Factories() {
    static std::map<std::string, ComponentRegistry::Factory> factories;
    return factories;
}

// Child levels and template references both add to the depth, so a template that refers to itself
// comes to an end. The root has depth 0, and a node at depth 33 is refused.
constexpr int kMaxTemplateDepth = 32;

// A component waiting for Finish. fields points into the parsed JSON and owns nothing, so that
// JSON must outlive the queue; templateRoot is the root object of the template the component was
// written in.
struct PendingComponent {
    Component* component;
    const Json* fields;
    GameObject* templateRoot;
    std::string source;
    FieldLocation location;
};

// "children[0] (Hero)": an object's path in its file and its name ("(Level01)" for the file's root).
std::string ObjectLabel(const std::string& path, const std::string& name) {
    return path.empty() ? "(" + name + ")" : path + " (" + name + ")";
}

// Joins a place and a key with a dot: "children[0]" and "template" give "children[0].template",
// while an empty place gives the key alone.
std::string Member(const std::string& where, const std::string& key) {
    return where.empty() ? key : where + "." + key;
}

// Logs a template problem that no field reader sees (the tree's own shape) and reports it to the captures.
void ReportShape(const std::string& file, const std::string& field, const std::string& what) {
    Log::Errorf("{}: {}: {}", file, field, what);
    FieldProblemCapture::Report({file, field, what});
}

struct Builder {
    std::vector<PendingComponent> pending;
    // Templates referenced while building; kept alive until configuration is done.
    std::vector<std::shared_ptr<const Json>> held;

    // Starts from the object's present pose, so whatever the reads leave alone is written back as
    // it was. For a node that refers to a template, that is the pose the template has just set,
    // which makes the node's own fields overrides.
    void ApplyPose(const Json& node, GameObject* obj, const std::string& source, const std::string& label) {
        FieldReader pose(node, obj, source, {source, label});
        Vec3 p = obj->transform()->localPosition();
        Quat q = obj->transform()->localRotation();
        Vec3 s = obj->transform()->localScale();
        pose.Read("position", p);
        pose.Read("rotation", q);
        ReadScale(pose, s);
        obj->transform()->SetLocalPosition(p);
        obj->transform()->SetLocalRotation(q);
        obj->transform()->SetLocalScale(s);
        if (const Json* n = pose.Get("name"); n && n->is_string())
            obj->name = n->get<std::string>();
        else if (n)
            pose.WrongType("name", "a string");
    }

    // One number for a uniform scale or [x, y, z]; a value of neither form is named in the form it is
    // written in (an array is taken for a mistaken [x, y, z], anything else for a mistaken number).
    static void ReadScale(FieldReader& pose, Vec3& s) {
        const Json* sc = pose.Get("scale");
        if (!sc)
            return;
        if (sc->is_number()) {
            // A scale of 2 becomes (2, 2, 2). The present x is the starting value for the read.
            float f = s.x;
            pose.Read("scale", f);
            s = Vec3(f, f, f);
            return;
        }
        if (sc->is_array() && sc->size() == 3 && std::all_of(sc->begin(), sc->end(), [](const Json& e) {
                return e.is_number();
            })) {
            pose.Read("scale", s);
            return;
        }
        pose.WrongType("scale", sc->is_array() ? "[x, y, z] (or one number)" : "a number (or [x, y, z])");
    }

    // Builds the object of node. path is the node's place in its file ("" for the file's root,
    // "children[0]", "children[0].children[2]", ...).
    GameObject* Build(const Json& node, Transform* parent, GameObject* refRoot, const std::string& source,
                      const std::string& path, int depth) {
        if (depth > kMaxTemplateDepth) {
            ReportShape(source, Member(path, "template"),
                        fmt::format("templates nest deeper than {} levels; the rest is left out",
                                    kMaxTemplateDepth));
            return nullptr;
        }
        if (!node.is_object()) {
            ReportShape(source, path.empty() ? "(root)" : path,
                        "expected an object, found " + FieldProblemCapture::Describe(node));
            return nullptr;
        }
        // Points into node, so it is null both when the name is absent and when it is not a
        // string; ApplyPose reports the second case.
        const Json* name = node.contains("name") && node["name"].is_string() ? &node["name"] : nullptr;
        GameObject* obj = nullptr;
        if (auto it = node.find("template"); it != node.end()) {
            const std::string label = ObjectLabel(path, name ? name->get<std::string>() : "template");
            if (!it->is_string()) {
                ReportShape(source, Member(label, "template"),
                            "expected a resource path, found " + FieldProblemCapture::Describe(*it));
                return nullptr;
            }
            std::string inner = it->get<std::string>();
            std::shared_ptr<const Json> tpl = Templates::Load(inner);
            if (!tpl) {
                // Goes to the captures only, since Load has already logged a parse error itself.
                FieldProblemCapture::Report({source, Member(label, "template"), "'" + inner + "' does not load"});
                return nullptr;
            }
            // Queued components keep pointers into this JSON, so it must stay alive until Finish
            // even if the cache is cleared meanwhile.
            held.push_back(tpl);
            // The null refRoot makes the inner template's root the reference root for its own
            // components, and the empty path restarts the labels at the inner file's root. The
            // result then goes through the steps below like a new object, so components and
            // children on the referring node are added to those the template brought.
            obj = Build(*tpl, parent, nullptr, inner, "", depth + 1);
            if (!obj)
                return nullptr;
        } else {
            obj = GameObject::Create("GameObject", parent);
        }
        if (!refRoot)
            refRoot = obj;
        // Computed after the object exists, so that an unnamed node is labelled with the object's
        // name, which may come from the template it refers to.
        const std::string label = ObjectLabel(path, name ? name->get<std::string>() : obj->name);
        ApplyPose(node, obj, source, label);
        AddComponents(node, obj, refRoot, source, label);
        if (auto it = node.find("children"); it != node.end()) {
            if (it->is_array()) {
                for (size_t i = 0; i < it->size(); ++i) {
                    // The result is ignored on purpose: a child that can't be built has been
                    // reported, and its siblings go on. The child shares this refRoot unless it
                    // refers to a template, whose content gets its own.
                    Build((*it)[i], obj->transform(), refRoot, source,
                          Member(path, "children[" + std::to_string(i) + "]"), depth + 1);
                }
            } else {
                ReportShape(source, Member(label, "children"),
                            "expected an array of objects, found " + FieldProblemCapture::Describe(*it));
            }
        }
        // Comes after the children and components are in place. A referring node sets it after the
        // inner Build has applied the template's own value, so the outer value wins.
        if (auto it = node.find("active"); it != node.end()) {
            if (it->is_boolean()) {
                obj->SetActive(it->get<bool>());
            } else {
                ReportShape(source, Member(label, "active"),
                            "expected true or false, found " + FieldProblemCapture::Describe(*it));
            }
        }
        return obj;
    }

    void AddComponents(const Json& node, GameObject* obj, GameObject* refRoot, const std::string& source,
                       const std::string& label) {
        auto it = node.find("components");
        if (it == node.end())
            return;
        if (!it->is_array()) {
            ReportShape(source, Member(label, "components"),
                        "expected an array of components, found " + FieldProblemCapture::Describe(*it));
            return;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            const Json& c = (*it)[i];
            // The index is the position in the file, so skipped entries still count and the label
            // leads to the right one.
            const std::string at = Member(label, "components[" + std::to_string(i) + "]");
            auto type = c.is_object() ? c.find("type") : c.end();
            // The object test comes first because type may only be dereferenced when it was found
            // in an object.
            if (!c.is_object() || type == c.end() || !type->is_string()) {
                ReportShape(source, at, "a component has no type name");
                continue;
            }
            std::string typeName = type->get<std::string>();
            std::unique_ptr<Component> comp = ComponentRegistry::Create(typeName);
            if (!comp) {
                ReportShape(source, Member(at, "type"), "unknown component type '" + typeName + "'");
                continue;
            }
            Component* raw = obj->AttachComponent(std::move(comp));
            // Configuration waits because a component may refer to objects that are not built yet.
            // The source reads like "Swords/DefaultSword:Sword.SwordBlade".
            pending.push_back({raw, &c, refRoot, source + ":" + obj->name + "." + typeName,
                               {source, at + " (" + typeName + ")"}});
        }
    }

    // Two passes, so that OnCreated may count on the other components of the tree being configured
    // already. Both run in the order of attachment, which puts a referenced template's components
    // before those of the node referring to it. The destroyed check is repeated because an earlier
    // Configure or OnCreated can destroy a later component.
    void Finish() {
        for (PendingComponent& p : pending) {
            if (p.component->IsDestroyed())
                continue;
            FieldReader reader(*p.fields, p.templateRoot, p.source, p.location);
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

// The lock is released while the file is read and parsed, so two threads may parse the same path
// at once; the later one replaces the entry, and both results stay valid through their shared
// pointers. Failures are not cached, so the next call tries again.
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
    // This local pointer keeps the JSON alive through both Build and Finish.
    std::shared_ptr<const Json> tpl = Load(path);
    if (!tpl)
        return nullptr;
    return Instantiate(*tpl, parent, path);
}

GameObject* Templates::Instantiate(const Json& tpl, Transform* parent, const std::string& source) {
    Builder b;
    // When this gives null, no object was created and the queue is empty, so Finish does nothing.
    GameObject* root = b.Build(tpl, parent, nullptr, source, "", 0);
    b.Finish();
    return root;
}

void Templates::ClearCache() {
    std::lock_guard lock(Cache().mutex);
    Cache().entries.clear();
}
