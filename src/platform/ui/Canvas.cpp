/*
 * Places a user-interface canvas, lays out its subtree and gathers the graphics to draw.
 * UpdateLayout positions the canvas object for its render mode and then walks down its children;
 * CollectGraphics walks the tree separately and does no layout, so callers that need current
 * rectangles run UpdateLayout first. In the two screen modes CanvasSize and the placement methods
 * all derive from scaleFactor, so a change there affects size and position together.
 */
#include "platform/ui/Canvas.h"

#include <cmath>

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/render/Camera.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

float Canvas::scaleFactor() const {
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f)
        return 1.0f;
    float w = static_cast<float>(Screen::width()) / referenceResolution.x;
    float h = static_cast<float>(Screen::height()) / referenceResolution.y;
    // A screen side of 0 has no finite logarithm, so the scale falls back to 1.
    if (w <= 0.0f || h <= 0.0f)
        return 1.0f;
    float m = Mathf::Clamp01(matchWidthOrHeight);
    // A weighted geometric mean: with w = 2, h = 4 and m = 0.5 the exponent is 1 * 0.5 + 2 * 0.5 =
    // 1.5, giving about 2.83. m = 0 yields w and m = 1 yields h.
    return std::exp2(std::log2(w) * (1.0f - m) + std::log2(h) * m);
}

Vec2 Canvas::CanvasSize() const {
    if (SizesItself()) {
        float s = scaleFactor();
        return {static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
    }
    const RectTransform* r = GetComponent<RectTransform>();
    return r ? r->sizeDelta : Vec2{};
}

Camera* Canvas::EventCamera() const {
    return worldCamera ? worldCamera : Camera::Main();
}

RectTransform* Canvas::rectTransform() const {
    return GetComponent<RectTransform>();
}

// CanvasSize and the placement code read the RectTransform, so one is added when the template gave
// none.
void Canvas::OnCreated() {
    if (gameObject() && !GetComponent<RectTransform>())
        gameObject()->AddComponent<RectTransform>();
}

void Canvas::PlaceOverlay() {
    Transform* t = transform();
    RectTransform* r = rectTransform();
    float s = scaleFactor();
    Vec2 pivot = r ? r->pivot : Vec2{0.5f, 0.5f};
    // The canvas rectangle covers the screen's pixels exactly: its pivot sits at the pivot's pixel.
    t->SetPosition(
        {pivot.x * static_cast<float>(Screen::width()), pivot.y * static_cast<float>(Screen::height()), 0});
    t->SetRotation(Quat::Identity());
    // The scale turns canvas units into pixels: a 1920-pixel screen at s = 2 is 960 units wide,
    // and 960 * 2 covers it again.
    t->SetLocalScale({s, s, s});
}

void Canvas::PlaceInFrontOfCamera() {
    Camera* cam = EventCamera();
    if (!cam || !cam->transform())
        return;
    const Transform* ct = cam->transform();
    RectTransform* r = rectTransform();
    Vec2 pivot = r ? r->pivot : Vec2{0.5f, 0.5f};
    // The plane is kept just beyond the near clip plane; any closer and the canvas would be
    // clipped away.
    float d = std::max(planeDistance, cam->nearClipPlane + 0.01f);
    // Height of the camera's view at distance d: for d = 10 and a 60 degree field of view, 20 *
    // tan(30°) is about 11.55.
    float worldHeight = 2.0f * d * std::tan(cam->fieldOfView * 0.5f * Mathf::Deg2Rad);
    float pixels = static_cast<float>(std::max(cam->pixelHeight(), 1));
    // World units per pixel times pixels per canvas unit. With 11.55 units over 1155 pixels and a
    // scale factor of 2, one canvas unit is 0.02 world units.
    float unit = worldHeight / pixels * scaleFactor();
    Vec2 size = CanvasSize();
    // The pivot's place on the plane, so the rectangle covers the view whatever the pivot.
    Vec3 offset =
        ct->right() * ((pivot.x - 0.5f) * size.x * unit) + ct->up() * ((pivot.y - 0.5f) * size.y * unit);
    Transform* t = transform();
    t->SetPosition(ct->position() + ct->forward() * d + offset);
    t->SetRotation(ct->rotation());
    t->SetLocalScale({unit, unit, unit});
}

void Canvas::UpdateLayout() {
    if (!gameObject())
        return;
    if (renderMode == RenderMode::ScreenSpaceOverlay) {
        PlaceOverlay();
    } else if (renderMode == RenderMode::ScreenSpaceCamera) {
        PlaceInFrontOfCamera();
    }
    // World-space canvases keep their own transform and arrive here directly; their children are
    // still laid out.
    for (Transform* c : transform()->children())
        LayoutBelow(c->gameObject());
}

// Visits a parent before its children. An inactive or destroyed object ends the walk for its whole
// subtree.
void Canvas::LayoutBelow(GameObject* obj) {
    if (!obj || obj->IsDestroyed() || !obj->activeSelf())
        return;
    if (RectTransform* r = obj->GetComponent<RectTransform>())
        r->ApplyLayout();
    for (Transform* c : obj->transform()->children())
        LayoutBelow(c->gameObject());
}

void Canvas::CollectGraphics(std::vector<Graphic*>& out) const {
    out.clear();
    if (gameObject())
        CollectGraphicsBelow(gameObject(), out);
}

void Canvas::CollectGraphicsBelow(GameObject* obj, std::vector<Graphic*>& out) const {
    if (!obj || obj->IsDestroyed() || !obj->activeSelf())
        return;
    // A canvas inside this one draws its own elements.
    if (obj != gameObject() && obj->GetComponent<Canvas>())
        return;
    for (const auto& c : obj->components()) {
        if (c->IsDestroyed())
            continue;
        // A disabled graphic is left out, but its children are still visited below.
        if (auto* g = ComponentCast<Graphic>(c.get()); g && g->enabled)
            out.push_back(g);
    }
    for (Transform* c : obj->transform()->children())
        CollectGraphicsBelow(c->gameObject(), out);
}

void Canvas::FindAll(std::vector<Canvas*>& out) {
    out.clear();
    // Static so that its capacity is reused between calls; it is cleared for each scene.
    static std::vector<GameObject*> roots;
    for (int i = 0; i < SceneManager::sceneCount(); ++i) {
        Scene* scene = SceneManager::GetSceneAt(i);
        if (!scene)
            continue;
        roots.clear();
        scene->GetRootGameObjects(roots);
        for (GameObject* root : roots) {
            // This relies on GetComponentsInChildren appending, since out gathers the canvases of
            // all roots and scenes.
            if (root)
                root->GetComponentsInChildren<Canvas>(out);
        }
    }
    std::erase_if(out, [](const Canvas* c) { return !c->enabled; });
    // Insertion sort: stable and allocation-free.
    for (size_t i = 1; i < out.size(); ++i) {
        Canvas* x = out[i];
        size_t j = i;
        // The strict comparison keeps equals in their found order: orders 2, 1a, 1b become 1a, 2,
        // 1b and then 1a, 1b, 2.
        for (; j > 0 && out[j - 1]->sortingOrder > x->sortingOrder; --j)
            out[j] = out[j - 1];
        out[j] = x;
    }
}

void Canvas::Configure(FieldReader& fields) {
    std::string mode;
    fields.Read("renderMode", mode);
    // An empty mode leaves renderMode as it was without a message; an unknown one does the same
    // but is logged.
    if (mode == "ScreenSpaceOverlay") {
        renderMode = RenderMode::ScreenSpaceOverlay;
    } else if (mode == "ScreenSpaceCamera") {
        renderMode = RenderMode::ScreenSpaceCamera;
    } else if (mode == "WorldSpace") {
        renderMode = RenderMode::WorldSpace;
    } else if (!mode.empty()) {
        Log::Errorf(
            "{}: Canvas renderMode '{}' is not ScreenSpaceOverlay, ScreenSpaceCamera or WorldSpace; "
            "keeping the overlay",
            fields.source(), mode);
    }
    fields.Read("sortingOrder", sortingOrder);
    fields.ReadRef("worldCamera", worldCamera);
    fields.Read("planeDistance", planeDistance);
    fields.Read("referenceResolution", referenceResolution);
    fields.Read("matchWidthOrHeight", matchWidthOrHeight);
    fields.Read("enabled", enabled);
}
