/*
 * Drives a looping finger image from one clock, time_, which Show resets and ManualUpdate
 * advances. The fraction of the current loop sets both position and opacity, and nothing advances
 * while the root is inactive.
 */
#include "ui/Instruction.h"

#include <cmath>

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Mathf.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace Oxnar::HyperCasual {

void Instruction::Configure(FieldReader& fields) {
    fields.Read("start", start);
    fields.Read("end", end);
    fields.Read("moveDuration", moveDuration);
    fields.ReadObject("root", root);
    fields.ReadRef("fingerImage", fingerImage);
    if (!(moveDuration > 0.0f)) {
        Log::Errorf("{}: Instruction moveDuration must be above 0; using 1", fields.source());
        moveDuration = 1.0f;
    }
}

bool Instruction::Visible() const {
    return root && root->activeInHierarchy();
}

void Instruction::Show() {
    if (root)
        root->SetActive(true);
    // The root is already active here, so the zero-length update places the finger at start before
    // the first frame.
    time_ = 0.0f;
    ManualUpdate(0.0f);
}

void Instruction::Hide() {
    if (root)
        root->SetActive(false);
}

void Instruction::ManualUpdate(float deltaTime) {
    if (!Visible())
        return;
    time_ += deltaTime;
    float t = time_ / moveDuration;
    float f = t - std::floor(t);
    // Eases out: halfway through a loop f is 0.5 and e is 0.75, so the finger is three quarters
    // along at alpha 0.25.
    float e = 1.0f - (1.0f - f) * (1.0f - f);
    if (!fingerImage)
        return;
    if (RectTransform* r = fingerImage->rectTransform())
        r->anchoredPosition = start + (end - start) * Mathf::Clamp01(e);
    fingerImage->SetAlpha(1.0f - e);
}

}  // namespace Oxnar::HyperCasual
