#pragma once

#include "fighters/PidSettings.h"

// Scalar PID controller. The integral term lags one update (it uses the area up to the previous update); the
// area is integrated with the trapezoidal rule. The first update after construction or ResetError has no
// previous error to differentiate against, so it leaves the derivative term out: taking it against 0 would
// kick the body by kd * error / deltaTime at every level start.
class PidController1 {
public:
    explicit PidController1(const PidSettings& settings) : settings_(&settings) {}

    // x: measured value, r: goal.
    float Update(float x, float r, float deltaTime) {
        float e = r - x;
        float output = settings_->kp * e + settings_->ki * eSum;
        eSum += (e + prevE) * 0.5f * deltaTime;
        if (deltaTime > 0.0f && hasPrevE)
            output += settings_->kd * (e - prevE) / deltaTime;
        prevE = e;
        hasPrevE = true;
        return output;
    }

    void ResetError() {
        prevE = 0.0f;
        eSum = 0.0f;
        hasPrevE = false;
    }
    float ErrorSum() const { return eSum; }
    float PrevError() const { return prevE; }

private:
    float prevE = 0.0f;
    float eSum = 0.0f;
    bool hasPrevE = false;
    const PidSettings* settings_;
};
