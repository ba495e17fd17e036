/*
 * Loads the key record from a resource in the constructor and keeps it in values_. A missing or
 * unparsable record is logged and leaves values_ untouched, while a key of unexpected form only
 * draws a warning that names the field and length, not the value.
 */
#include "services/AdKeysInkfoil.h"

#include <cctype>
#include <functional>

#include "platform/Log.h"
#include "platform/Resources.h"

namespace Oxnar {

namespace {

bool AllChars(const std::string& s, const std::function<bool(unsigned char)>& ok) {
    // Reading each byte as unsigned char keeps values above 127 non-negative, as the cctype
    // functions require.
    for (unsigned char c : s) {
        if (!ok(c))
            return false;
    }
    return true;
}

bool IsLowerHex(unsigned char c) {
    return std::isdigit(c) || (c >= 'a' && c <= 'f');
}
bool IsKeyChar(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_';
}
bool IsUpperOrDigit(unsigned char c) {
    return std::isdigit(c) || std::isupper(c);
}
bool IsLowerOrDigit(unsigned char c) {
    return std::isdigit(c) || std::islower(c);
}

// One row of the CheckForms table; the member pointer lets a single loop read every key.
struct Form {
    const char* field;
    const std::string AdKeysInkfoil::Values::*value;
    std::size_t length;
    bool (*ok)(unsigned char);
};

}  // namespace

AdKeysInkfoil::AdKeysInkfoil() {
    const std::optional<std::string> text = Resources::TryLoadText(kResourcePath);
    if (!text) {
        Log::Error(std::string("AdKeysInkfoil: key configuration \"") + kResourcePath +
                   "\" is missing; advertising and attribution stay off");
        return;
    }
    // Parsed into a local first, so a record that fails halfway never reaches values_.
    Values values;
    if (!Parse(*text, values))
        return;
    // Only warns: a key that does not fit is stored all the same.
    CheckForms(values);
    values_ = std::move(values);
}

bool AdKeysInkfoil::Parse(const std::string& text, Values& out) {
    std::string error;
    if (!JsonUtility::FromJson(text, out, error, JsonErrorDetail::WithoutText)) {
        // The error names the place or the field and the problem; it never quotes the text.
        Log::Error(std::string("AdKeysInkfoil: \"") + kResourcePath + "\" is not a key record: " + error);
        return false;
    }
    return true;
}

bool AdKeysInkfoil::CheckForms(const Values& values) {
    static const Form forms[] = {
        {"mediationSdkKey", &Values::mediationSdkKey, 86, IsKeyChar},
        {"interstitialAdUnitId", &Values::interstitialAdUnitId, 16, IsLowerHex},
        {"rewardedAdUnitId", &Values::rewardedAdUnitId, 16, IsLowerHex},
        {"bannerAdUnitId", &Values::bannerAdUnitId, 16, IsLowerHex},
        {"conversionApiKey", &Values::conversionApiKey, 32, IsUpperOrDigit},
        {"attributionAppToken", &Values::attributionAppToken, 12, IsLowerOrDigit},
    };
    bool allFit = true;
    for (const Form& f : forms) {
        const std::string& v = values.*(f.value);
        // An empty key means "none" and passes; otherwise length and characters must both fit, so
        // 15 hex digits for bannerAdUnitId draw a warning. The loop goes on, so one run reports
        // every misfit.
        if (v.empty() || (v.size() == f.length && AllChars(v, f.ok)))
            continue;
        allFit = false;
        Log::Warningf("AdKeysInkfoil: {} does not have the form of its key ({} characters expected)", f.field,
                      f.length);
    }
    return allFit;
}

}  // namespace Oxnar
