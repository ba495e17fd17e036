/*
 * Turns text into a Json value and words the errors met on the way. ParseJson measures the nesting
 * with a flat scan, then parses with exceptions off; only when that fails is the text parsed again
 * through ErrorCollector, to obtain a message. Errors found later, while a record is read, gain
 * their path from the inside out: each enclosing field or element puts its own name in front.
 */
#include "platform/Json.h"

#include <charconv>

#include "platform/CharConv.h"

namespace {

// Collects the parser's message; every other event is accepted and dropped.
class ErrorCollector : public nlohmann::json_sax<Json> {
public:
    std::string message;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Returning false ends the parse, so the message kept is that of the first fault.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        message = ex.what();
        return false;
    }
};

// nlohmann prefixes its messages with "[json.exception.<kind>.<id>] "; the rest is what a reader needs.
std::string WithoutExceptionTag(const std::string& message) {
    // Searching backwards from position 0 can match only at the very start, so a message that
    // merely mentions the tag further on is returned whole.
    if (message.rfind("[json.exception.", 0) != 0)
        return message;
    std::size_t end = message.find("] ");
    return end == std::string::npos ? message : message.substr(end + 2);
}

// The parser ends a lexical fault's message with "; last read: '<the characters read>'" (and, after it, what
// it expected). Everything before that marker is the position and fixed wording.
std::string WithoutTextRead(const std::string& message) {
    const std::size_t marker = message.find("; last read: ");
    return marker == std::string::npos ? message : message.substr(0, marker);
}

std::string DescribeParseError(std::string_view text, JsonErrorDetail detail) {
    ErrorCollector collector;
    Json::sax_parse(text, &collector);
    if (collector.message.empty())
        return "not valid JSON";
    const std::string message = WithoutExceptionTag(collector.message);
    return detail == JsonErrorDetail::WithText ? message : WithoutTextRead(message);
}

}  // namespace

int JsonNestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        // Brackets inside a string do not nest: ["[["] has depth 1.
        if (inString) {
            if (escaped) {
                // Whatever follows a backslash is passed over. So \" does not end the string,
                // while in \\" the second backslash is used up and the quote does end it.
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                // With a limit of 64, the 65th open bracket returns 65 at once and the rest of the
                // text is not scanned.
                if (deepest > limit)
                    return deepest;
            }
        } else if (c == ']' || c == '}') {
            // Surplus closing brackets leave the depth at zero, so they cannot hide later nesting:
            // ]][[ still counts 2.
            if (depth > 0)
                --depth;
        }
    }
    return deepest;
}

std::optional<Json> ParseJson(std::string_view text, std::string& error, int maxDepth, JsonErrorDetail detail) {
    if (JsonNestingDepth(text, maxDepth) > maxDepth) {
        error = "JSON nests deeper than " + std::to_string(maxDepth) + " levels";
        return std::nullopt;
    }
    // The last argument turns exceptions off; a failed parse comes back as a discarded value
    // instead.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = DescribeParseError(text, detail);
        return std::nullopt;
    }
    return j;
}

JsonReadError JsonReadError::Within(const std::string& outer) const {
    // An error starts without a path and takes the first outer name as it is. "swordName" within
    // "[2]" becomes "[2].swordName", and that within "entries" becomes "entries[2].swordName", as
    // an index is joined without a dot.
    if (path_.empty())
        return JsonReadError(outer, problem_);
    const bool element = path_.front() == '[';
    return JsonReadError(outer + (element ? "" : ".") + path_, problem_);
}

std::string JsonReadError::Compose(const std::string& path, const std::string& problem) {
    if (path.empty())
        return WithoutExceptionTag(problem);
    return "field \"" + path + "\": " + WithoutExceptionTag(problem);
}

namespace json_detail {

void ThrowWrongType(const char* expected, const char* found) {
    throw JsonReadError("", std::string("expected ") + expected + ", found " + found);
}

std::string ElementPath(std::size_t index) {
    return "[" + std::to_string(index) + "]";
}

double ShortestDouble(float v) {
    if (!std::isfinite(v))
        return v;
    char buffer[32];
    // v is still a float here, so the digits are chosen for float precision; reading them back as
    // a double does the conversion. The text is not taken to be null-terminated: written.ptr marks
    // its end.
    auto written = CharConv::ToCharsScientific(buffer, buffer + sizeof buffer, v);
    double out = v;
    CharConv::FromChars(buffer, written.ptr, out);
    return out;
}

}  // namespace json_detail

std::string JsonUtility::Dump(const Json& j, bool pretty) {
    // Invalid UTF-8 in a string is replaced rather than thrown: writing a record never fails.
    return j.dump(pretty ? 4 : -1, ' ', false, Json::error_handler_t::replace);
}
