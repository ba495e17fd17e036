/*
 * Turns an argument list into calls on handlers the caller supplied. The declaring methods all end
 * in Add, which appends an Option holding either a callback for a bare flag or a reader for a
 * value; Parse walks the arguments, looks each name up with Find and runs the stored function. The
 * ready-made handlers write straight into variables captured by reference, so those must outlive
 * the parsing, and what earlier arguments stored stays in place when a later one fails.
 */
#include "platform/ArgumentParser.h"

#include <charconv>
#include <cmath>

#include "platform/CharConv.h"

std::string ArgumentParser::Problem::Message() const {
    switch (kind) {
        case Kind::None:
            return "";
        case Kind::UnknownOption:
            return "unknown option '" + option + "'";
        case Kind::MissingValue:
            return option + " needs a value";
        case Kind::BadValue:
            return option + " takes " + expected + ", not '" + value + "'";
        case Kind::EmptyValue:
            return option + " takes " + expected + ", not an empty string";
    }
    return "";
}

// from_chars stops at the first character it cannot use, so comparing ptr with end refuses
// trailing text: "12x" yields 12 but stops at the x. Empty text and numbers too big for long long
// come back as an error in ec. Both bounds are accepted, and out is untouched on failure.
bool ArgumentParser::ReadInteger(const std::string& text, long long lo, long long hi, long long& out) {
    const char* end = text.data() + text.size();
    long long n = 0;
    auto [ptr, ec] = std::from_chars(text.data(), end, n);
    if (ec != std::errc() || ptr != end || n < lo || n > hi)
        return false;
    out = n;
    return true;
}

bool ArgumentParser::ReadNumber(const std::string& text, double lo, double hi, double& out) {
    const char* end = text.data() + text.size();
    double d = 0;
    auto [ptr, ec] = CharConv::FromChars(text.data(), end, d);
    // The finite check is needed beside the range: NaN compares false with both lo and hi and
    // would otherwise pass.
    if (ec != std::errc() || ptr != end || !std::isfinite(d) || d < lo || d > hi)
        return false;
    out = d;
    return true;
}

ArgumentParser& ArgumentParser::Add(Names names, Option option) {
    for (const char* name : names)
        option.names.emplace_back(name);
    options_.push_back(std::move(option));
    return *this;
}

ArgumentParser& ArgumentParser::Flag(Names names, bool& target) {
    return Flag(names, [&target] { target = true; });
}

ArgumentParser& ArgumentParser::Flag(Names names, std::function<void()> onSeen) {
    Option o;
    o.onSeen = std::move(onSeen);
    return Add(names, std::move(o));
}

ArgumentParser& ArgumentParser::Value(Names names, std::string expected, Reader read) {
    Option o;
    o.takesValue = true;
    o.expected = std::move(expected);
    o.read = std::move(read);
    return Add(names, std::move(o));
}

ArgumentParser& ArgumentParser::Text(Names names, std::string expected, std::string& target) {
    Value(names, std::move(expected), [&target](const std::string& v) {
        target = v;
        return true;
    });
    // Value has just appended this option, so back() is the one to restrict.
    options_.back().allowEmpty = false;
    return *this;
}

ArgumentParser& ArgumentParser::Texts(Names names, std::string expected, std::vector<std::string>& target) {
    Value(names, std::move(expected), [&target](const std::string& v) {
        target.push_back(v);
        return true;
    });
    options_.back().allowEmpty = false;
    return *this;
}

// Exact match in declaration order, so a name declared twice reaches the first option.
const ArgumentParser::Option* ArgumentParser::Find(const std::string& name) const {
    for (const Option& o : options_) {
        for (const std::string& n : o.names) {
            if (n == name)
                return &o;
        }
    }
    return nullptr;
}

bool ArgumentParser::Parse(const std::vector<std::string>& args) {
    problem_ = Problem{};
    auto fail = [this](Problem::Kind kind, const std::string& option, const Option* o, const std::string& value) {
        problem_ = Problem{kind, option, value, o ? o->expected : ""};
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        const Option* o = Find(name);
        if (!o)
            return fail(Problem::Kind::UnknownOption, name, nullptr, "");
        if (!o->takesValue) {
            o->onSeen();
            continue;
        }
        if (i + 1 >= args.size())
            return fail(Problem::Kind::MissingValue, name, o, "");
        // Advancing i here keeps the value from being looked up as an option: in "--frames --x"
        // the second word goes to the reader of --frames.
        const std::string& value = args[++i];
        if (value.empty() && !o->allowEmpty)
            return fail(Problem::Kind::EmptyValue, name, o, value);
        if (!o->read(value))
            return fail(Problem::Kind::BadValue, name, o, value);
    }
    return true;
}
