/*
 * Registers itself with the event system while it exists and answers each ray test inside the
 * screen with a hit on the receiver. The same call stores the pointer position, in pixels and
 * scaled by the screen's shorter side, for others to read later.
 */
#include "ui/FullScreenInputHandler.h"

#include <algorithm>

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/input/EventSystem.h"

namespace Oxnar {

void FullScreenInputHandler::Configure(FieldReader& fields) {
    fields.ReadObject("receiver", receiver);
    fields.Read("distanceFromCamera", distanceFromCamera);
    GameObject* cam = nullptr;
    fields.ReadObject("camera", cam);
    if (cam)
        attachedCamera = cam->transform();
}

void FullScreenInputHandler::OnCreated() {
    EventSystem::Current().AddRaycaster(this);
}

void FullScreenInputHandler::OnDestroy() {
    EventSystem::Current().RemoveRaycaster(this);
}

void FullScreenInputHandler::Raycast(PointerEventData& e, std::vector<RaycastResult>& hits) {
    Vec2 pos = e.position;
    float w = static_cast<float>(Screen::width());
    float h = static_cast<float>(Screen::height());
    // A pointer outside the screen adds no hit and leaves the stored positions as they were.
    if (pos.x < 0.0f || pos.y < 0.0f || pos.x > w || pos.y > h)
        return;
    RaycastResult hit;
    hit.gameObject = receiver;
    hit.module = this;
    hit.distance = distanceFromCamera;
    hit.index = static_cast<int>(hits.size());
    Vec3 camPos = attachedCamera ? attachedCamera->position() : Vec3{};
    Vec3 camForward = attachedCamera ? attachedCamera->forward() : Vec3::Forward();
    hit.worldPosition = camPos + camForward * distanceFromCamera;
    hit.worldNormal = -camForward;
    hit.screenPosition = pos;
    hits.push_back(hit);
    float shorter = std::min(w, h);
    // Both axes share one divisor, so distances keep their shape: on a 1080 by 1920 screen, (540,
    // 960) becomes (0.5, 0.89).
    normalizedScreenPosition_ = shorter > 0.0f ? pos / shorter : Vec2{};
    screenPosition_ = pos;
}

}  // namespace Oxnar
