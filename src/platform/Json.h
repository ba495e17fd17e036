#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

// Objects keep their keys in insertion order, so a record writes its fields in declaration order.
using Json = nlohmann::ordered_json;

// Deeper texts are refused before parsing: deep nesting would exhaust the stack.
constexpr int kMaxJsonDepth = 64;

// The deepest nesting of arrays and objects in text, counting brackets outside strings. Stops counting (and
// returns a value above limit) as soon as limit is passed.
int JsonNestingDepth(std::string_view text, int limit = kMaxJsonDepth);

// What a parse error may show of the text. WithText quotes the characters read where parsing failed, which
// helps whoever fixes a content file; WithoutText gives the line, column and kind of fault only, for texts
// that hold secrets (keys, codes), whose errors reach the log.
enum class JsonErrorDetail { WithText, WithoutText };

// Parses untrusted text without exceptions. None, with a readable error, when the text is not JSON or nests
// deeper than maxDepth.
std::optional<Json> ParseJson(std::string_view text, std::string& error, int maxDepth = kMaxJsonDepth,
                              JsonErrorDetail detail = JsonErrorDetail::WithText);

// Thrown while reading a record from JSON and caught by JsonUtility::FromJson. path names the field
// ("entries[2].swordName"); what() is the path and the problem together.
class JsonReadError : public std::runtime_error {
public:
    JsonReadError(std::string path, std::string problem)
        : std::runtime_error(Compose(path, problem)), path_(std::move(path)), problem_(std::move(problem)) {}

    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }
    // The same error seen from the enclosing field or array element.
    JsonReadError Within(const std::string& outer) const;

private:
    static std::string Compose(const std::string& path, const std::string& problem);
    std::string path_;
    std::string problem_;
};

namespace json_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

[[noreturn]] void ThrowWrongType(const char* expected, const char* found);
std::string ElementPath(std::size_t index);

template <class J>
[[noreturn]] void WrongType(const J& j, const char* expected) {
    ThrowWrongType(expected, j.type_name());
}

template <class T, class J>
void ReadInteger(const J& j, T& out) {
    using Limits = std::numeric_limits<T>;
    if (j.is_number_integer() && !j.is_number_unsigned()) {
        const std::int64_t v = j.template get<std::int64_t>();
        if (v < static_cast<std::int64_t>(Limits::min()) ||
            (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(Limits::max())))
            throw JsonReadError("", "integer out of range");
        out = static_cast<T>(v);
    } else if (j.is_number_unsigned()) {
        const std::uint64_t v = j.template get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(Limits::max()))
            throw JsonReadError("", "integer out of range");
        out = static_cast<T>(v);
    } else if (j.is_number_float()) {
        // 4.0 is accepted as 4; 4.5, infinities and values outside the type's range are not.
        const double v = j.template get<double>();
        if (!std::isfinite(v) || v != std::floor(v))
            throw JsonReadError("", "expected an integer");
        if (v < static_cast<double>(Limits::min()) || v > static_cast<double>(Limits::max()))
            throw JsonReadError("", "integer out of range");
        out = static_cast<T>(v);
    } else {
        WrongType(j, "number");
    }
}

template <class T, class J>
void ReadFloat(const J& j, T& out) {
    if (!j.is_number())
        WrongType(j, "number");
    const double v = j.template get<double>();
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<T>::max()))
        throw JsonReadError("", "number out of range");
    out = static_cast<T>(v);
}

template <class J, class T>
void ReadValue(const J& j, T& out);

template <class J, class T>
void ReadVector(const J& j, std::vector<T>& out) {
    if (!j.is_array())
        WrongType(j, "array");
    out.clear();
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        T element{};
        try {
            ReadValue(j[i], element);
        } catch (const JsonReadError& e) {
            throw e.Within(ElementPath(i));
        }
        out.push_back(std::move(element));
    }
}

// Reads one value, checking its type and range; records go through their own from_json.
template <class J, class T>
void ReadValue(const J& j, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean())
            WrongType(j, "boolean");
        out = j.template get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        ReadInteger(j, out);
    } else if constexpr (std::is_floating_point_v<T>) {
        ReadFloat(j, out);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string())
            WrongType(j, "string");
        out = j.template get<std::string>();
    } else if constexpr (IsVector<T>::value) {
        ReadVector(j, out);
    } else {
        try {
            j.get_to(out);
        } catch (const nlohmann::json::exception& e) {
            throw JsonReadError("", e.what());
        }
    }
}

// A field absent from j keeps its default; a present one must have the right type.
template <class J, class T>
void ReadField(const J& j, const char* key, T& out, const T& fallback) {
    auto it = j.find(key);
    if (it == j.end()) {
        out = fallback;
        return;
    }
    try {
        ReadValue(*it, out);
    } catch (const JsonReadError& e) {
        throw e.Within(key);
    }
}

// The double whose shortest decimal form is that of the float, so 0.1f is written as 0.1 and not as
// 0.10000000149011612. Non-finite values pass through.
double ShortestDouble(float v);

// One field value as JSON; floats are written in their shortest form, other values as nlohmann converts them.
template <class J, class T>
J WriteValue(const T& v) {
    if constexpr (std::is_same_v<T, float>) {
        return J(ShortestDouble(v));
    } else if constexpr (IsVector<T>::value && !std::is_same_v<T, std::vector<bool>>) {
        J array = J::array();
        for (const auto& element : v)
            array.push_back(WriteValue<J>(element));
        return array;
    } else {
        return J(v);
    }
}

template <class J>
void RequireObject(const J& j) {
    if (!j.is_object())
        WrongType(j, "object");
}

template <class J>
using EnableIfJson = std::enable_if_t<nlohmann::detail::is_basic_json<J>::value, int>;

}  // namespace json_detail

#define STROKEBLADE_JSON_TO(field) json_[#field] = ::json_detail::WriteValue<BasicJson>(value_.field);
#define STROKEBLADE_JSON_FROM(field) ::json_detail::ReadField(json_, #field, value_.field, defaults_.field);

// Declares, inside a record, the fields that its JSON holds, in the order they are written. Fields absent
// from a text keep the values of a default-constructed record; a field of the wrong type is a JsonReadError
// naming it.
#define JSON_FIELDS(Type, ...)                                                        \
    template <class BasicJson, ::json_detail::EnableIfJson<BasicJson> = 0>            \
    friend void to_json(BasicJson& json_, const Type& value_) {                       \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(STROKEBLADE_JSON_TO, __VA_ARGS__))   \
    }                                                                                 \
    template <class BasicJson, ::json_detail::EnableIfJson<BasicJson> = 0>            \
    friend void from_json(const BasicJson& json_, Type& value_) {                     \
        ::json_detail::RequireObject(json_);                                          \
        const Type defaults_{};                                                       \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(STROKEBLADE_JSON_FROM, __VA_ARGS__)) \
    }

// The same for a record whose fields are public, declared outside it (at namespace scope).
#define JSON_FIELDS_EXTERNAL(Type, ...)                                               \
    template <class BasicJson, ::json_detail::EnableIfJson<BasicJson> = 0>            \
    void to_json(BasicJson& json_, const Type& value_) {                              \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(STROKEBLADE_JSON_TO, __VA_ARGS__))   \
    }                                                                                 \
    template <class BasicJson, ::json_detail::EnableIfJson<BasicJson> = 0>            \
    void from_json(const BasicJson& json_, Type& value_) {                            \
        ::json_detail::RequireObject(json_);                                          \
        const Type defaults_{};                                                       \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(STROKEBLADE_JSON_FROM, __VA_ARGS__)) \
    }

// Plain records to JSON text and back.
class JsonUtility {
public:
    // Compact ({"a":"b","c":[1]}) or indented by four spaces. Non-finite floats are written as null.
    template <class T>
    static std::string ToJson(const T& value, bool pretty = false) {
        Json j = value;
        return Dump(j, pretty);
    }

    // Fills out from text. On failure returns false with a readable error and leaves out unchanged. Errors
    // about a record name its fields and types, never their values.
    template <class T>
    static bool FromJson(std::string_view text, T& out, std::string& error,
                         JsonErrorDetail detail = JsonErrorDetail::WithText) {
        std::optional<Json> j = ParseJson(text, error, kMaxJsonDepth, detail);
        if (!j)
            return false;
        if (!j->is_object()) {
            error = std::string("expected a JSON object at the top level, found ") + j->type_name();
            return false;
        }
        try {
            T result{};
            json_detail::ReadValue(*j, result);
            out = std::move(result);
            return true;
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }

    static std::string Dump(const Json& j, bool pretty);
};
