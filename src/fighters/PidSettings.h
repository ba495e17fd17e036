#pragma once

// The gains of a PID controller. Controllers keep a reference, so a change takes effect at their next update;
// one settings object may serve several controllers.
struct PidSettings {
    float kp = 0.0f;
    float ki = 0.0f;
    float kd = 0.0f;
};
