/*
 * Turns a sword template's JSON into flat coloured images without building the 3D sword. Show
 * loads the template, CollectParts reduces it to boxes and spheres along z, and Show then scales
 * and centres them and has AddPart create the child objects, glows first. Those children share one
 * name, by which Clear finds and removes the previous picture. The prefab and material last drawn
 * are remembered, so a repeated Show with the same pair returns at once.
 */
#include "ui/SwordIcon.h"

#include <algorithm>
#include <vector>

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Templates.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace {

constexpr const char* kPartName = "SwordIconPart";

// One drawn part of the template: a box or a sphere along the sword's z axis.
struct Part {
    bool sphere = false;
    bool blade = false;
    float z = 0.0f;       // centre along the sword
    float width = 0.0f;   // across the sword, the wider of its two cross sizes
    float height = 0.0f;  // along the sword
    MaterialPtr material;
};

// The fallback replaces the vector as a whole: a wrong length or a single non-number discards all
// three values.
Vec3 ReadVec3(const Json& node, const char* key, Vec3 fallback) {
    auto it = node.find(key);
    if (it == node.end() || !it->is_array() || it->size() != 3)
        return fallback;
    for (const Json& v : *it) {
        if (!v.is_number())
            return fallback;
    }
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}

// Only the direct children of node are read, and only their position places them: parts nested
// deeper are left out and a child's rotation is ignored.
void CollectParts(const Json& node, std::vector<Part>& out) {
    auto children = node.find("children");
    if (children == node.end() || !children->is_array())
        return;
    for (const Json& child : *children) {
        if (!child.is_object())
            continue;
        const Vec3 position = ReadVec3(child, "position", {});
        auto components = child.find("components");
        if (components == child.end() || !components->is_array())
            continue;
        for (const Json& c : *components) {
            auto type = c.find("type");
            if (type == c.end() || *type != "MeshRenderer")
                continue;
            auto mesh = c.find("mesh");
            std::string meshName = mesh != c.end() && mesh->is_string() ? mesh->get<std::string>() : "box";
            if (meshName != "box" && meshName != "sphere")
                continue;
            const Vec3 size = ReadVec3(c, "size", {1, 1, 1});
            Part p;
            p.sphere = meshName == "sphere";
            p.z = position.z;
            p.width = p.sphere ? size.x : std::max(size.x, size.y);
            p.height = p.sphere ? size.x : size.z;
            auto materials = c.find("materials");
            if (materials != c.end() && materials->is_array() && !materials->empty() &&
                (*materials)[0].is_string()) {
                const std::string name = (*materials)[0].get<std::string>();
                p.blade = name.find("Blade") != std::string::npos;
                // A blade keeps no material here, since Show paints it in the colour of the
                // material passed in.
                p.material = p.blade ? nullptr : Material::Load(name);
            }
            out.push_back(p);
        }
    }
}

}  // namespace

void SwordIcon::Configure(FieldReader& fields) {
    fields.Read("length", length);
    fields.Read("minWidth", minWidth);
    fields.Read("widthScale", widthScale);
    fields.Read("glowWidth", glowWidth);
}

Color SwordIcon::IconColor(const Material& material) {
    // Emission 1 gives a lift of 1.5, so a channel of 0.4 shows as 0.6, while 0.8 would reach 1.2
    // and is capped at 1.
    const float lift = 1.0f + 0.5f * material.emission;
    const Color& c = material.color;
    return {std::min(1.0f, c.r * lift), std::min(1.0f, c.g * lift), std::min(1.0f, c.b * lift), 1.0f};
}

void SwordIcon::Clear() {
    // The loop walks a copy, so that destroying a child cannot disturb the list being walked.
    std::vector<Transform*> children(transform()->children().begin(), transform()->children().end());
    for (Transform* c : children) {
        if (c->gameObject()->name == kPartName)
            GameObject::Destroy(c->gameObject());
    }
}

void SwordIcon::AddPart(const std::string& sprite, float centre, float width, float height,
                        const Color& color) {
    GameObject* obj = GameObject::Create(kPartName, transform());
    RectTransform* r = obj->AddComponent<RectTransform>();
    r->anchorMin = r->anchorMax = {0.5f, 0.5f};
    r->anchoredPosition = {0.0f, centre};
    r->sizeDelta = {width, height};
    Image* image = obj->AddComponent<Image>();
    image->SetSprite(sprite);
    image->color = color;
    image->raycastTarget = false;
}

void SwordIcon::Show(const std::string& swordPrefab, const MaterialPtr& bladeMaterial) {
    if (swordPrefab == shownPrefab_ && bladeMaterial == shownMaterial_)
        return;
    std::shared_ptr<const Json> tpl = swordPrefab.empty() ? nullptr : Templates::Load(swordPrefab);
    std::vector<Part> parts;
    if (tpl)
        CollectParts(*tpl, parts);
    if (parts.empty()) {
        Log::Errorf("SwordIcon: '{}' has no parts to draw", swordPrefab);
        return;
    }
    // Recorded only once parts were found: a failed load leaves the old picture standing, and the
    // next Show tries again.
    shownPrefab_ = swordPrefab;
    shownMaterial_ = bladeMaterial;
    Clear();
    float low = parts[0].z - parts[0].height * 0.5f, high = parts[0].z + parts[0].height * 0.5f;
    for (const Part& p : parts) {
        low = std::min(low, p.z - p.height * 0.5f);
        high = std::max(high, p.z + p.height * 0.5f);
    }
    // With length 120, a grip from -0.3 to 0 and a blade from 0 to 0.9 span 1.2, so scale is 100
    // and middle 0.3; the blade's centre 0.45 lands at 15. A zero span takes scale 1 to avoid
    // dividing by zero.
    const float scale = high > low ? length / (high - low) : 1.0f;
    const float middle = (low + high) * 0.5f;
    const Color blade = bladeMaterial ? IconColor(*bladeMaterial) : Color::White();
    if (glowWidth > 0.0f) {
        for (const Part& p : parts) {
            if (!p.blade)
                continue;
            const float w = std::max(p.width * scale * widthScale, minWidth);
            // The glow adds the same amount both ways: a blade drawn 5 wide with glowWidth 3 gets
            // 15 more in width and in height.
            AddPart("Glow", (p.z - middle) * scale, w * (1.0f + glowWidth), p.height * scale + w * glowWidth,
                    {blade.r, blade.g, blade.b, 0.55f});
        }
    }
    for (const Part& p : parts) {
        const Color c = p.blade ? blade : (p.material ? IconColor(*p.material) : Color::White());
        const float w = std::max(p.width * scale * widthScale, minWidth);
        // A sphere takes its widened width as its height too, so widthScale cannot squash the
        // disc.
        const float h = p.sphere ? w : std::max(p.height * scale, minWidth);
        AddPart(p.sphere ? "Circle" : "White", (p.z - middle) * scale, w, h, c);
    }
}
