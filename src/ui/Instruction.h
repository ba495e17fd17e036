#pragma once

#include "platform/Component.h"
#include "platform/Vec2.h"

class GameObject;
class Image;

namespace Oxnar::HyperCasual {

// The looping finger animation that teaches the stroke: the finger sweeps from start to end in moveDuration
// seconds, fast at first, fading out, then jumps back to start at full opacity.
class Instruction : public Component {
public:
    Vec2 start{};
    Vec2 end{};
    float moveDuration = 1.0f;
    GameObject* root = nullptr;
    Image* fingerImage = nullptr;

    void Show();
    void Hide();
    void ManualUpdate(float deltaTime);
    bool Visible() const;
    float Time() const { return time_; }

    // Fields: start, end, moveDuration, root (object path), fingerImage (object path with an Image).
    void Configure(FieldReader& fields) override;

private:
    float time_ = 0.0f;
};

}  // namespace Oxnar::HyperCasual
