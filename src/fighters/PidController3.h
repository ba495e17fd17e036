#pragma once

#include "fighters/PidSettings.h"
#include "platform/Vec3.h"

// Three independent scalar PID controllers (x, y, z) sharing one set of gains. Like PidController1, the first
// update after construction or ResetError has no derivative term.
class PidController3 {
public:
    explicit PidController3(const PidSettings& settings) : settings_(&settings) {}

    Vec3 Update(const Vec3& x, const Vec3& r, float deltaTime) {
        Vec3 e = r - x;
        Vec3 output = e * settings_->kp + eSum * settings_->ki;
        eSum += (e + prevE) * 0.5f * deltaTime;
        if (deltaTime > 0.0f && hasPrevE)
            output += (e - prevE) * (settings_->kd / deltaTime);
        prevE = e;
        hasPrevE = true;
        return output;
    }

    void ResetError() {
        prevE = Vec3{};
        eSum = Vec3{};
        hasPrevE = false;
    }
    const Vec3& ErrorSum() const { return eSum; }
    const Vec3& PrevError() const { return prevE; }

private:
    Vec3 prevE{};
    Vec3 eSum{};
    bool hasPrevE = false;
    const PidSettings* settings_;
};
