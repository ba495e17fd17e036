#pragma once

#include <vector>

// A curve from a float parameter t to a value of type T (float or Vec3).
// ISpline1d and ISpline3d are the two instantiations the game talks to.
template <typename T>
class ISpline {
public:
    virtual ~ISpline() = default;

    // Parameter range of the curve; 0 for a curve without intervals or knots.
    virtual float BeginTime() const = 0;
    virtual float EndTime() const = 0;
    // Number of polynomial intervals (for B-splines: the number of knots).
    virtual int IntervalCount() const = 0;
    // Samples the curve at a fixed parameter step into outputPoints (cleared first; its capacity is
    // reused). Throws CurveError("stepT must > 0.") for a step that is not positive.
    virtual void Evaluate(std::vector<T>& outputPoints, float stepT) const = 0;
    // The curve value at t; parameters outside the range give the value at the nearest end.
    virtual T Evaluate(float t) const = 0;
    // Writes the curve's pieces to the platform log as one info message.
    virtual void Dump() const = 0;
};
