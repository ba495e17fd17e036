/*
 * Parses a JSON list of pointer steps and plays it back one frame at a time. Parse stops at the
 * first bad element, so a script only comes out when all its steps are valid. Next walks the steps
 * with a cursor, a frame count inside the step and the last position and pressed state, asking the
 * host for button centres and conditions as it reaches them.
 */
#include "game/PointerScript.h"

#include <cmath>

#include "platform/AtomicFile.h"
#include "platform/Json.h"

namespace {

constexpr int kMaxUpFrames = 1000000;

bool ParsePoint(const Json& j, Vec2& out) {
    if (j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        return false;
    // The range is checked on the double, before narrowing to float, and out is written only when
    // both coordinates pass.
    double x = j[0].get<double>();
    double y = j[1].get<double>();
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6)
        return false;
    out = Vec2(static_cast<float>(x), static_cast<float>(y));
    return true;
}

bool ParseObject(const Json& j, PointerScript::Step& step, std::string& problem) {
    using Kind = PointerScript::Step::Kind;
    // The first key found decides the step, in the order up, click, until; other keys are ignored.
    if (auto up = j.find("up"); up != j.end()) {
        if (!up->is_number_integer() || up->get<long long>() < 1 || up->get<long long>() > kMaxUpFrames) {
            problem = "\"up\" takes a number of frames from 1 to 1000000";
            return false;
        }
        step.kind = Kind::Up;
        step.frames = static_cast<int>(up->get<long long>());
        return true;
    }
    for (const char* key : {"click", "until"}) {
        auto it = j.find(key);
        if (it == j.end())
            continue;
        if (!it->is_string() || it->get<std::string>().empty()) {
            problem = std::string("\"") + key + "\" takes a name";
            return false;
        }
        step.kind = std::string(key) == "click" ? Kind::Click : Kind::Until;
        step.name = it->get<std::string>();
        // A click needs two frames, press and release. The count of an until is not used, since
        // Next leaves that step as soon as its condition holds.
        step.frames = step.kind == Kind::Click ? 2 : 1;
        return true;
    }
    problem = "expected \"up\", \"click\" or \"until\"";
    return false;
}

}  // namespace

std::optional<PointerScript> PointerScript::Parse(std::string_view text, std::string& error) {
    std::optional<Json> j = ParseJson(text, error);
    if (!j)
        return std::nullopt;
    if (!j->is_array()) {
        error = "expected a JSON array of pointer steps";
        return std::nullopt;
    }
    PointerScript script;
    for (size_t i = 0; i < j->size(); ++i) {
        const Json& e = (*j)[i];
        Step step;
        std::string problem;
        bool ok = false;
        if (e.is_array()) {
            step.kind = Step::Kind::Down;
            ok = ParsePoint(e, step.position);
            // Set in advance; it is read only when ok is false.
            problem = "a point is [x, y] with finite numbers";
        } else if (e.is_object()) {
            ok = ParseObject(e, step, problem);
        } else {
            problem = "expected [x, y] or an object";
        }
        if (!ok) {
            error = "step " + std::to_string(i) + ": " + problem;
            return std::nullopt;
        }
        script.steps_.push_back(std::move(step));
    }
    return script;
}

std::optional<PointerScript> PointerScript::LoadFile(const std::string& path, std::string& error) {
    std::optional<std::string> text = ReadFile(path);
    if (!text) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    std::optional<PointerScript> script = Parse(*text, error);
    if (!script)
        error = path + ": " + error;
    return script;
}

PointerScript::Frame PointerScript::Next(const Host& host, std::string& error) {
    Frame f;
    f.position = last_;
    // Steps that take no frame, a condition that already holds or a button that isn't found, fall
    // through to the next step within the same call.
    while (next_ < steps_.size()) {
        const Step& step = steps_[next_];
        if (step.kind == Step::Kind::Until) {
            if (!host.ConditionHolds(step.name))
                return f;
            ++next_;
            continue;
        }
        // The extra frame with the pointer up doesn't advance the step. Clearing lastDown_ lets
        // the next call press, so a click after a point takes three frames: up, down, up.
        if (step.kind == Step::Kind::Click && frameInStep_ == 0 && lastDown_) {
            lastDown_ = false;
            return f;
        }
        // The centre is looked up only before the press and kept in last_, so the release lands on
        // the same spot even if the button has moved or gone by then.
        if (step.kind == Step::Kind::Click && frameInStep_ == 0 && !host.ButtonCentre(step.name, last_)) {
            error = "no button named " + step.name;
            ++next_;
            continue;
        }
        if (step.kind == Step::Kind::Down)
            last_ = step.position;
        f.position = last_;
        // A click presses in its first frame and releases in its second.
        f.pointerDown =
            step.kind == Step::Kind::Down || (step.kind == Step::Kind::Click && frameInStep_ == 0);
        lastDown_ = f.pointerDown;
        if (++frameInStep_ >= step.frames) {
            frameInStep_ = 0;
            ++next_;
        }
        return f;
    }
    // Comes one call after the last step's final frame, although Ended() is already true once that
    // frame has been returned.
    f.ended = true;
    return f;
}
