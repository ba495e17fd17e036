#pragma once

#include "fighters/PidSettings.h"

// Scalar PID controller. The integral term lags one update (it uses the area up to the previous update); the
// area is integrated with the trapezoidal rule.
class PidController1 {
public:
    explicit PidController1(const PidSettings& settings) : settings_(&settings) {}

    // x: measured value, r: goal.
    float Update(float x, float r, float deltaTime) {
        float e = r - x;
        float output = settings_->kp * e + settings_->ki * eSum;
        eSum += (e + prevE) * 0.5f * deltaTime;
        if (deltaTime > 0.0f)
            output += settings_->kd * (e - prevE) / deltaTime;
        prevE = e;
        return output;
    }

    void ResetError() {
        prevE = 0.0f;
        eSum = 0.0f;
    }
    float ErrorSum() const { return eSum; }
    float PrevError() const { return prevE; }

private:
    float prevE = 0.0f;
    float eSum = 0.0f;
    const PidSettings* settings_;
};
