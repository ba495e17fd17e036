/*
 * Answers pointer hit tests for one canvas by trying its graphics from last drawn to first and
 * appending a result for each one hit. OnCreated derives a priority from the canvas and registers
 * with the event system, and OnDestroy takes the registration back. Raycast asks the canvas for a
 * layout update before it collects graphics, so the test runs on the positions just written.
 * HitsGraphic then carries the screen point into the graphic's own space and compares it with the
 * rectangle there.
 */
#include "platform/ui/GraphicRaycaster.h"

#include <algorithm>
#include <cmath>

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/input/EventSystem.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace {

// Above the full-screen handler (-1000) whatever the sorting order; overlays above the rest.
constexpr int kOverlayPriority = 20000;
constexpr int kCanvasPriority = 10000;

}  // namespace

void GraphicRaycaster::Configure(FieldReader& fields) {
    fields.Read("enabled", enabled);
}

void GraphicRaycaster::OnCreated() {
    const Canvas* canvas = GetComponent<Canvas>();
    // The clamp bounds what a sorting order can do: the lowest priority is 10000 - 9000 = 1000,
    // still above -1000.
    int order = canvas ? std::clamp(canvas->sortingOrder, -9000, 9000) : 0;
    bool overlay = canvas && canvas->renderMode == Canvas::RenderMode::ScreenSpaceOverlay;
    priority_ = (overlay ? kOverlayPriority : kCanvasPriority) + order;
    EventSystem::Current().AddRaycaster(this);
}

// The priority is worked out only in OnCreated, so this leaves the event system first and then
// registers afresh with the new value.
void GraphicRaycaster::RefreshPriority() {
    EventSystem::Current().RemoveRaycaster(this);
    OnCreated();
}

void GraphicRaycaster::OnDestroy() {
    EventSystem::Current().RemoveRaycaster(this);
}

bool GraphicRaycaster::HitsGraphic(const Canvas& canvas, const Graphic& g, Vec2 screen, float& distance,
                                   Vec3& world) const {
    const RectTransform* r = g.rectTransform();
    const Transform* t = g.transform();
    if (!r || !t)
        return false;
    if (canvas.renderMode == Canvas::RenderMode::ScreenSpaceOverlay) {
        world = {screen.x, screen.y, 0.0f};
        distance = 0.0f;
    } else {
        const Camera* cam = canvas.EventCamera();
        if (!cam || !cam->transform())
            return false;
        Ray ray = cam->ScreenPointToRay(screen);
        Vec3 n = t->forward();
        float facing = Vec3::Dot(ray.direction, n);
        // A ray almost parallel to the element's plane has no usable crossing point, and the
        // division below would blow up.
        if (std::fabs(facing) < 1e-6f)
            return false;
        distance = Vec3::Dot(t->position() - ray.origin, n) / facing;
        // Negative means the plane is behind the ray's origin. The negated form also rejects NaN,
        // which a plain "distance < 0" would let through.
        if (!(distance >= 0.0f))
            return false;
        world = ray.GetPoint(distance);
    }
    Vec3 local = t->InverseTransformPoint(world);
    return r->rect().Contains({local.x, local.y});
}

void GraphicRaycaster::Raycast(PointerEventData& e, std::vector<RaycastResult>& hits) {
    Vec2 pos = e.position;
    float w = static_cast<float>(Screen::width());
    float h = static_cast<float>(Screen::height());
    if (!enabled || pos.x < 0.0f || pos.y < 0.0f || pos.x > w || pos.y > h || !isActiveAndEnabled())
        return;
    Canvas* canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->enabled)
        return;
    canvas->UpdateLayout();
    canvas->CollectGraphics(graphics_);
    // Last drawn is on top: walk backwards so the first hit is the topmost.
    for (size_t i = graphics_.size(); i-- > 0;) {
        const Graphic* g = graphics_[i];
        float distance = 0.0f;
        Vec3 world;
        if (!g->raycastTarget || !HitsGraphic(*canvas, *g, pos, distance, world))
            continue;
        RaycastResult hit;
        hit.gameObject = g->gameObject();
        hit.module = this;
        hit.distance = distance;
        // Counts the results already in the list, whoever added them, so it is the position this
        // hit will have.
        hit.index = static_cast<int>(hits.size());
        hit.depth = static_cast<int>(i);
        hit.sortingOrder = canvas->sortingOrder;
        hit.worldPosition = world;
        hit.worldNormal = -g->transform()->forward();
        hit.screenPosition = pos;
        hits.push_back(hit);
    }
}
