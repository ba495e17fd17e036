#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/GameObject.h"
#include "platform/Quat.h"
#include "platform/Vec2.h"
#include "platform/Vec3.h"

using Json = nlohmann::ordered_json;

// Where a field sits: its template's file (the resource path or the source name) and the object and
// component that hold it within the file, e.g. "children[0] (Hero)" or
// "children[0] (Hero).components[0] (Player)" (empty at the file's root record).
struct FieldLocation {
    std::string file;
    std::string where;
};

// One field of a template that its reader could not use, e.g.
// "Levels/Level15: children[0] (Hero).position: expected [x, y, z], found string".
struct FieldProblem {
    std::string file;
    std::string field;
    std::string what;
    std::string Text() const { return file + ": " + field + ": " + what; }
};

// Collects, while it lives, every field problem that template readers report (as LogCapture collects log
// lines), so a tool can refuse content that the game would only log and play with defaults. Main thread.
class FieldProblemCapture {
public:
    FieldProblemCapture();
    ~FieldProblemCapture();
    FieldProblemCapture(const FieldProblemCapture&) = delete;
    FieldProblemCapture& operator=(const FieldProblemCapture&) = delete;

    const std::vector<FieldProblem>& Problems() const { return problems_; }
    // Hands a problem to every live capture.
    static void Report(FieldProblem problem);
    // "string", "number", "array of 2", ...: what a template holds where a field was expected.
    static std::string Describe(const Json& value);

private:
    std::vector<FieldProblem> problems_;
};

// Reads a component's tuning fields from its template. A field that is absent keeps the value its constructor
// gave it; a field of the wrong type is logged (naming the template and the field) and also keeps it.
// References to other objects are paths from the template's root ("Canvas/Overlay"), resolved when read.
class FieldReader {
public:
    FieldReader(const Json& fields, GameObject* templateRoot, std::string source)
        : fields_(fields), root_(templateRoot), source_(std::move(source)) {}
    // The same with the fields' place in their file, for the problems it reports.
    FieldReader(const Json& fields, GameObject* templateRoot, std::string source, FieldLocation location)
        : fields_(fields), root_(templateRoot), source_(std::move(source)), location_(std::move(location)) {}

    bool Has(const char* key) const { return fields_.is_object() && fields_.contains(key); }
    const Json* Get(const char* key) const;
    const std::string& source() const { return source_; }
    GameObject* templateRoot() const { return root_; }

    void Read(const char* key, float& v);
    void Read(const char* key, int& v);
    void Read(const char* key, bool& v);
    void Read(const char* key, std::string& v);
    void Read(const char* key, Vec2& v);
    void Read(const char* key, Vec3& v);
    // A rotation as [x, y, z, w] or as Euler degrees {"euler": [x, y, z]}.
    void Read(const char* key, Quat& v);
    // [r, g, b] or [r, g, b, a], or "#rrggbb" / "#rrggbbaa".
    void Read(const char* key, Color& v);
    void Read(const char* key, std::vector<std::string>& v);
    void Read(const char* key, std::vector<float>& v);
    void Read(const char* key, std::vector<int>& v);

    // The object at a path from the template root ("" or "." is the root itself).
    GameObject* FindObject(const std::string& path) const;

    // A component on the object a path field names. Absent: unchanged; a bad path or no such component: logged.
    template <typename T>
    void ReadRef(const char* key, T*& out) {
        GameObject* obj = nullptr;
        ReadObject(key, obj);
        if (!obj)
            return;
        if (T* c = obj->GetComponent<T>()) {
            out = c;
        } else {
            Missing(key, Get(key)->template get<std::string>());
        }
    }
    void ReadObject(const char* key, GameObject*& out);

    template <typename T>
    void ReadRefs(const char* key, std::vector<T*>& out) {
        const Json* j = Get(key);
        if (!j)
            return;
        if (!j->is_array()) {
            WrongType(key, "an array of object paths");
            return;
        }
        out.clear();
        for (const Json& e : *j) {
            GameObject* obj = e.is_string() ? FindObject(e.get<std::string>()) : nullptr;
            T* c = obj ? obj->GetComponent<T>() : nullptr;
            if (c) {
                out.push_back(c);
            } else {
                Missing(key, e.is_string() ? e.get<std::string>() : e.dump());
            }
        }
    }

    // A nested record with its own Configure-style reader.
    FieldReader Nested(const char* key) const;

    // Logs the field with its place and what it holds ("<file>: <object>.<field>: expected ..., found ...;
    // keeping its default") and reports it to the field problem captures.
    void WrongType(const char* key, const char* expected) const;
    void Missing(const char* key, const std::string& path) const;
    // The field's name with its place in the file: "children[0] (Hero).position".
    std::string FieldName(const char* key) const;

private:
    bool ReadFloatAt(const Json& j, float& out) const;
    void Report(const char* key, std::string what) const;
    const Json& fields_;
    GameObject* root_;
    std::string source_;
    FieldLocation location_;
};
