#pragma once

#include <memory>
#include <string>

#include "platform/FieldReader.h"

class GameObject;
class Transform;

// Templates (prefabs) and scenes are JSON trees of objects:
//   { "name": "Sword", "active": true, "position": [x,y,z], "rotation": [x,y,z,w] | {"euler": [x,y,z]},
//     "scale": [x,y,z] | s, "components": [ {"type": "SwordBlade", "field": value, ...} ],
//     "children": [ ...objects... ] }
// A child may instead be { "template": "Swords/DefaultSword", ...overrides of name, active and pose... }.
// Components are created through the ComponentRegistry, configured once every object exists (so paths between
// them resolve), then told OnCreated.
class Templates {
public:
    // The parsed template at a resource path, cached; none (logged) when missing or broken.
    static std::shared_ptr<const Json> Load(const std::string& path);
    // A copy of the template as a child of parent (none: a root of the active scene); none when it can't
    // load.
    static GameObject* Instantiate(const std::string& path, Transform* parent);
    static GameObject* Instantiate(const Json& tpl, Transform* parent, const std::string& source);
    static void ClearCache();
};
