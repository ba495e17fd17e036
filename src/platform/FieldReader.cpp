/*
 * Turns the JSON fields of a template into typed values. The Read overloads look the key up with
 * Get, return quietly when it is absent, check the shape of the value and assign the caller's
 * variable. A value of the wrong shape goes through WrongType, and a path that leads nowhere
 * through Missing; both end in Report, which logs the problem and copies it to the live captures.
 * Those captures share one process-wide list, which they join on construction and leave on
 * destruction.
 */
#include "platform/FieldReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/Log.h"

namespace {
// Static because a FieldReader keeps only a reference to its fields; a local object would be gone
// before the nested reader used it.
const Json& EmptyObject() {
    static const Json empty = Json::object();
    return empty;
}

// The list holds plain pointers into live captures and owns none of them, so a capture has to take
// its entry out before its vector dies.
std::vector<std::vector<FieldProblem>*>& Captures() {
    static std::vector<std::vector<FieldProblem>*> captures;
    return captures;
}
}  // namespace

FieldProblemCapture::FieldProblemCapture() {
    Captures().push_back(&problems_);
}

// Removes the entry by address rather than popping the last one, so captures may end in a
// different order than they began.
FieldProblemCapture::~FieldProblemCapture() {
    auto& captures = Captures();
    captures.erase(std::remove(captures.begin(), captures.end(), &problems_), captures.end());
}

void FieldProblemCapture::Report(FieldProblem problem) {
    for (std::vector<FieldProblem>* capture : Captures())
        capture->push_back(problem);
}

// Arrays include their length because a wrong count is a common mismatch: a Vec3 field holding [1,
// 2] reads "expected [x, y, z], found array of 2".
std::string FieldProblemCapture::Describe(const Json& value) {
    if (value.is_array())
        return "array of " + std::to_string(value.size());
    if (value.is_number())
        return "number";
    return value.type_name();
}

std::string FieldReader::FieldName(const char* key) const {
    return location_.where.empty() ? std::string(key) : location_.where + "." + key;
}

// The log line is built first, since the problem is moved away in the last statement. Without a
// file in the location, the source name stands in for it.
void FieldReader::Report(const char* key, std::string what) const {
    FieldProblem problem{location_.file.empty() ? source_ : location_.file, FieldName(key), std::move(what)};
    Log::Error(problem.Text() + "; keeping its default");
    FieldProblemCapture::Report(std::move(problem));
}

// Null means the key is absent or the fields are no object. A key holding JSON null still returns
// a pointer, so the callers' type checks see it.
const Json* FieldReader::Get(const char* key) const {
    if (!fields_.is_object())
        return nullptr;
    auto it = fields_.find(key);
    return it == fields_.end() ? nullptr : &*it;
}

void FieldReader::WrongType(const char* key, const char* expected) const {
    const Json* found = Get(key);
    const std::string what = found ? FieldProblemCapture::Describe(*found) : std::string("nothing");
    Report(key, std::string("expected ") + expected + ", found " + what);
}

void FieldReader::Missing(const char* key, const std::string& path) const {
    Report(key, "names '" + path + "', which has no such object or component");
}

// Leaves out untouched on failure. The limit lies a little below the largest float (about 3.4e38),
// so the narrowing cast stays in range; 1e39 is a valid double but is refused here.
bool FieldReader::ReadFloatAt(const Json& j, float& out) const {
    if (!j.is_number())
        return false;
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38)
        return false;
    out = static_cast<float>(d);
    return true;
}

void FieldReader::Read(const char* key, float& v) {
    const Json* j = Get(key);
    if (!j)
        return;
    float f;
    if (ReadFloatAt(*j, f)) {
        v = f;
    } else {
        WrongType(key, "a finite number");
    }
}

void FieldReader::Read(const char* key, int& v) {
    const Json* j = Get(key);
    if (!j)
        return;
    // The value is compared as a long long before it is narrowed: 3000000000 is an integer but
    // above INT32_MAX, so it is reported. 2.0 is refused as well, because JSON stores it as a
    // floating-point number.
    if (j->is_number_integer() && j->get<long long>() >= INT32_MIN && j->get<long long>() <= INT32_MAX) {
        v = static_cast<int>(j->get<long long>());
    } else {
        WrongType(key, "a 32-bit integer");
    }
}

void FieldReader::Read(const char* key, bool& v) {
    const Json* j = Get(key);
    if (!j)
        return;
    if (j->is_boolean()) {
        v = j->get<bool>();
    } else {
        WrongType(key, "true or false");
    }
}

void FieldReader::Read(const char* key, std::string& v) {
    const Json* j = Get(key);
    if (!j)
        return;
    if (j->is_string()) {
        v = j->get<std::string>();
    } else if (j->is_null()) {
        // An explicit null empties the string, unlike an absent key, which keeps the default.
        v.clear();
    } else {
        WrongType(key, "a string");
    }
}

void FieldReader::Read(const char* key, Vec2& v) {
    const Json* j = Get(key);
    if (!j)
        return;
    // Read into a temporary, so that [1, "a"] does not leave v with a new x and its old y.
    Vec2 r;
    if (j->is_array() && j->size() == 2 && ReadFloatAt((*j)[0], r.x) && ReadFloatAt((*j)[1], r.y)) {
        v = r;
    } else {
        WrongType(key, "[x, y]");
    }
}

void FieldReader::Read(const char* key, Vec3& v) {
    const Json* j = Get(key);
    if (!j)
        return;
    Vec3 r;
    if (j->is_array() && j->size() == 3 && ReadFloatAt((*j)[0], r.x) && ReadFloatAt((*j)[1], r.y) &&
        ReadFloatAt((*j)[2], r.z)) {
        v = r;
    } else {
        WrongType(key, "[x, y, z]");
    }
}

void FieldReader::Read(const char* key, Quat& v) {
    const Json* j = Get(key);
    if (!j)
        return;
    if (j->is_object() && j->contains("euler")) {
        FieldReader inner(*j, root_, source_);
        Vec3 e{};
        inner.Read("euler", e);
        v = Quat::Euler(e);
        return;
    }
    Quat q;
    if (j->is_array() && j->size() == 4 && ReadFloatAt((*j)[0], q.x) && ReadFloatAt((*j)[1], q.y) &&
        ReadFloatAt((*j)[2], q.z) && ReadFloatAt((*j)[3], q.w)) {
        // Scaled to unit length, so rounded numbers in a template still give a pure rotation.
        v = q.Normalized();
    } else {
        WrongType(key, "[x, y, z, w] or {\"euler\": [x, y, z]}");
    }
}

void FieldReader::Read(const char* key, Color& v) {
    const Json* j = Get(key);
    if (!j)
        return;
    if (j->is_string()) {
        std::string s = j->get<std::string>();
        // Seven characters are '#' with six digits, nine are '#' with eight; the length must be
        // settled here because strtoul accepts any number of digits.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            char* end = nullptr;
            unsigned long bits = std::strtoul(s.c_str() + 1, &end, 16);
            // strtoul stops at the first character that is no hex digit, so "#12g456" leaves end
            // on the 'g' and is refused.
            if (end && *end == '\0') {
                if (s.size() == 7)
                    bits = (bits << 8) | 0xff;
                // Six digits were shifted up to make room for an opaque alpha: "#ff8000" becomes
                // 0xff8000ff, which gives r = 1, g = 128 / 255 (about 0.5), b = 0 and a = 1.
                v = Color(((bits >> 24) & 0xff) / 255.0f, ((bits >> 16) & 0xff) / 255.0f,
                          ((bits >> 8) & 0xff) / 255.0f, (bits & 0xff) / 255.0f);
                return;
            }
        }
    } else if (j->is_array() && (j->size() == 3 || j->size() == 4)) {
        // With three elements c.a keeps its default of 1, so the colour is opaque.
        Color c;
        bool ok = ReadFloatAt((*j)[0], c.r) && ReadFloatAt((*j)[1], c.g) && ReadFloatAt((*j)[2], c.b);
        if (ok && j->size() == 4)
            ok = ReadFloatAt((*j)[3], c.a);
        if (ok) {
            v = c;
            return;
        }
    }
    // Reached by each refused form: a bad string, an array of the wrong length or with a bad
    // element, and other types.
    WrongType(key, "a colour ([r, g, b, a] or \"#rrggbb\")");
}

void FieldReader::Read(const char* key, std::vector<std::string>& v) {
    const Json* j = Get(key);
    if (!j)
        return;
    if (!j->is_array()) {
        WrongType(key, "an array of strings");
        return;
    }
    // One element that is no string rejects the whole list, and v is replaced only once all have
    // passed.
    std::vector<std::string> out;
    for (const Json& e : *j) {
        if (!e.is_string()) {
            WrongType(key, "an array of strings");
            return;
        }
        out.push_back(e.get<std::string>());
    }
    v = std::move(out);
}

void FieldReader::Read(const char* key, std::vector<float>& v) {
    const Json* j = Get(key);
    if (!j)
        return;
    std::vector<float> out;
    bool ok = j->is_array();
    // The loop ends at the first bad element. The 0 pushed for it does no harm, as out is then
    // dropped.
    for (size_t i = 0; ok && i < j->size(); ++i) {
        float f = 0.0f;
        ok = ReadFloatAt((*j)[i], f);
        out.push_back(f);
    }
    if (ok) {
        v = std::move(out);
    } else {
        WrongType(key, "an array of numbers");
    }
}

void FieldReader::Read(const char* key, std::vector<int>& v) {
    const Json* j = Get(key);
    if (!j)
        return;
    std::vector<int> out;
    bool ok = j->is_array();
    for (size_t i = 0; ok && i < j->size(); ++i) {
        ok = (*j)[i].is_number_integer();
        if (ok)
            out.push_back((*j)[i].get<int>());
    }
    if (ok) {
        v = std::move(out);
    } else {
        WrongType(key, "an array of integers");
    }
}

// Without a template root even "" and "." find nothing.
GameObject* FieldReader::FindObject(const std::string& path) const {
    if (!root_)
        return nullptr;
    if (path.empty() || path == ".")
        return root_;
    Transform* t = root_->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

// Leaves out unchanged on every failure. ReadRef relies on this: it passes in a null pointer and
// takes null afterwards to mean absent or already reported.
void FieldReader::ReadObject(const char* key, GameObject*& out) {
    const Json* j = Get(key);
    if (!j)
        return;
    if (!j->is_string()) {
        WrongType(key, "an object path");
        return;
    }
    GameObject* obj = FindObject(j->get<std::string>());
    if (!obj) {
        Missing(key, j->get<std::string>());
        return;
    }
    out = obj;
}

// A missing or mistyped record still yields a working reader, over an empty object, so the reads
// made through it find no keys and keep their defaults.
FieldReader FieldReader::Nested(const char* key) const {
    const Json* j = Get(key);
    if (j && !j->is_object()) {
        WrongType(key, "an object");
        j = nullptr;
    }
    // The record's own name becomes the place of its fields: a field "c" in record "b" at place
    // "a" is reported as "a.b.c".
    return FieldReader(j ? *j : EmptyObject(), root_, source_ + "." + key,
                       {location_.file, FieldName(key)});
}
