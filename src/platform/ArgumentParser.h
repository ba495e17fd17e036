#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// Reads a program's command line against the options the program declares:
//
//   ArgumentParser parser;
//   parser.Flag({"--headless"}, options.headless)
//         .Integer({"--frames"}, 0, 100000000, options.frames)
//         .Text({"--data-dir"}, "a folder", options.dataDir);
//   if (!parser.Parse(args)) ... parser.problem().Message() ...
//
// Options are read in order; a later one overrides an earlier one unless it collects values. Each value
// option takes the next argument as its value, whatever it looks like. The first problem stops the parse.
class ArgumentParser {
public:
    // What was wrong with the command line; Message() words it the usual way, and a program may word it its
    // own way from the parts.
    struct Problem {
        enum class Kind { None, UnknownOption, MissingValue, BadValue, EmptyValue };
        Kind kind = Kind::None;
        std::string option;
        std::string value;
        std::string expected;  // what the value should be: "a whole number", "a folder", ...

        // "unknown option '--x'", "--frames needs a value", "--frames takes a whole number, not 'x'",
        // "--data-dir takes a folder, not an empty string".
        std::string Message() const;
    };

    using Names = std::initializer_list<const char*>;
    // Takes a value's text; false when it does not fit.
    using Reader = std::function<bool(const std::string& value)>;

    // An option without a value.
    ArgumentParser& Flag(Names names, bool& target);
    ArgumentParser& Flag(Names names, std::function<void()> onSeen);
    // An option with a value of any form: read is handed the text; expected is what a bad one is told.
    ArgumentParser& Value(Names names, std::string expected, Reader read);
    // A text that must not be empty.
    ArgumentParser& Text(Names names, std::string expected, std::string& target);
    // A text that may be given several times; each one is added.
    ArgumentParser& Texts(Names names, std::string expected, std::vector<std::string>& target);
    // A whole number (decimal digits with an optional '-') from lo to hi.
    template <typename Int>
    ArgumentParser& Integer(Names names, long long lo, long long hi, Int& target,
                            std::string expected = "a whole number") {
        return Value(names, std::move(expected), [lo, hi, &target](const std::string& v) {
            long long n = 0;
            if (!ReadInteger(v, lo, hi, n))
                return false;
            target = static_cast<Int>(n);
            return true;
        });
    }
    // A finite decimal number from lo to hi.
    template <typename Real>
    ArgumentParser& Number(Names names, double lo, double hi, Real& target, std::string expected = "a number") {
        return Value(names, std::move(expected), [lo, hi, &target](const std::string& v) {
            double d = 0;
            if (!ReadNumber(v, lo, hi, d))
                return false;
            target = static_cast<Real>(d);
            return true;
        });
    }

    // False, with problem() set, at the first unknown option or bad value.
    bool Parse(const std::vector<std::string>& args);
    bool Parse(int argc, char** argv) { return Parse(std::vector<std::string>(argv + 1, argv + argc)); }
    const Problem& problem() const { return problem_; }

    static bool ReadInteger(const std::string& text, long long lo, long long hi, long long& out);
    static bool ReadNumber(const std::string& text, double lo, double hi, double& out);

private:
    struct Option {
        std::vector<std::string> names;
        bool takesValue = false;
        std::string expected;
        std::function<void()> onSeen;
        Reader read;
        bool allowEmpty = true;
    };
    const Option* Find(const std::string& name) const;
    ArgumentParser& Add(Names names, Option option);

    std::vector<Option> options_;
    Problem problem_;
};
