#pragma once

#include <stdexcept>
#include <string>

// Raised when the curve library is used against its contract (a sampling step that is not positive,
// evaluating a spline that has no intervals, a full or empty priority queue, ...). The message is the
// fixed text of the misuse, e.g. "stepT must > 0.".
class CurveError : public std::runtime_error {
public:
    explicit CurveError(const std::string& message) : std::runtime_error(message) {}
};
