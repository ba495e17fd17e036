#pragma once

struct Collision;

// Implemented by components that want contact reports. The physics world delivers them during its step to
// every handler on the object of the body a collider belongs to (or, for a collider without a body, on the
// collider's own object): Enter on the step a collider pair starts touching, Stay on every later step while
// it keeps touching.
class ICollisionHandler {
public:
    virtual ~ICollisionHandler() = default;
    virtual void OnCollisionEnter(const Collision& collision) { (void)collision; }
    virtual void OnCollisionStay(const Collision& collision) { (void)collision; }
};
