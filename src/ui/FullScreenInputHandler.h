#pragma once

#include "platform/Component.h"
#include "platform/Vec2.h"
#include "platform/input/PointerEventData.h"

namespace Oxnar {

// The hit-test module that hands every pointer on the screen to one receiver (the game controller) and
// records where the pointer is. User-interface elements are asked before it.
class FullScreenInputHandler : public Component, public IRaycaster {
public:
    GameObject* receiver = nullptr;
    float distanceFromCamera = 10.0f;
    // The camera whose pose places the hit in the world; none puts it at the origin.
    Transform* attachedCamera = nullptr;

    void Configure(FieldReader& fields) override;
    void OnCreated() override;
    void OnDestroy() override;

    void Raycast(PointerEventData& e, std::vector<RaycastResult>& hits) override;
    int SortPriority() const override { return -1000; }

    Vec2 NormalizedScreenPosition() const { return normalizedScreenPosition_; }
    Vec2 ScreenPosition() const { return screenPosition_; }

private:
    Vec2 normalizedScreenPosition_{};
    Vec2 screenPosition_{};
};

}  // namespace Oxnar
