#include "platform/FieldReader.h"

#include <cmath>
#include <cstdlib>

#include "platform/Log.h"

namespace {
const Json& EmptyObject() {
    static const Json empty = Json::object();
    return empty;
}
}  // namespace

const Json* FieldReader::Get(const char* key) const {
    if (!fields_.is_object())
        return nullptr;
    auto it = fields_.find(key);
    return it == fields_.end() ? nullptr : &*it;
}

void FieldReader::WrongType(const char* key, const char* expected) const {
    Log::Errorf("{}: field '{}' must be {}; keeping its default", source_, key, expected);
}

void FieldReader::Missing(const char* key, const std::string& path) const {
    Log::Errorf("{}: field '{}' names '{}', which has no such object or component", source_, key, path);
}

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
        v.clear();
    } else {
        WrongType(key, "a string");
    }
}

void FieldReader::Read(const char* key, Vec2& v) {
    const Json* j = Get(key);
    if (!j)
        return;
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
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            char* end = nullptr;
            unsigned long bits = std::strtoul(s.c_str() + 1, &end, 16);
            if (end && *end == '\0') {
                if (s.size() == 7)
                    bits = (bits << 8) | 0xff;
                v = Color(((bits >> 24) & 0xff) / 255.0f, ((bits >> 16) & 0xff) / 255.0f,
                          ((bits >> 8) & 0xff) / 255.0f, (bits & 0xff) / 255.0f);
                return;
            }
        }
    } else if (j->is_array() && (j->size() == 3 || j->size() == 4)) {
        Color c;
        bool ok = ReadFloatAt((*j)[0], c.r) && ReadFloatAt((*j)[1], c.g) && ReadFloatAt((*j)[2], c.b);
        if (ok && j->size() == 4)
            ok = ReadFloatAt((*j)[3], c.a);
        if (ok) {
            v = c;
            return;
        }
    }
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

GameObject* FieldReader::FindObject(const std::string& path) const {
    if (!root_)
        return nullptr;
    if (path.empty() || path == ".")
        return root_;
    Transform* t = root_->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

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

FieldReader FieldReader::Nested(const char* key) const {
    const Json* j = Get(key);
    if (j && !j->is_object()) {
        WrongType(key, "an object");
        j = nullptr;
    }
    return FieldReader(j ? *j : EmptyObject(), root_, source_ + "." + key);
}
