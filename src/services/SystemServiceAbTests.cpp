// The A/B test groups of SystemService: drawn once per installation, kept in the service record, reported to
// analytics as user properties at every start, and read back with typed lookups.
#include <cctype>
#include <charconv>

#include "platform/CharConv.h"
#include "platform/Time.h"
#include "services/SystemService.h"

namespace Oxnar::HyperCasual {

namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// The whole of text read as a number with an optional sign and surrounding blanks.
template <typename T>
std::optional<T> ReadNumber(std::string_view text) {
    // The view points into the caller's text, so trimming copies nothing. Blank or empty text ends
    // up empty here and is refused by the check after the parse.
    std::string_view s = TrimBlanks(text);
    // from_chars takes a minus sign but not a plus sign.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        // Without this test "+-5" would lose its plus sign and be read as -5.
        if (!s.empty() && (s.front() == '-' || s.front() == '+'))
            return std::nullopt;
    }
    T value{};
    const auto [end, ec] = CharConv::FromChars(s.data(), s.data() + s.size(), value);
    // The parse must stop exactly at the end of the text, so "12abc" gives no number instead of
    // 12.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

std::string ToLower(std::string s) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Needs a loaded service record, as saveData_ is dereferenced unchecked. The flag is set after the
// draws and then saved with them, so the stored record holds both together.
void SystemService::InitializeAbTests(const Entries& entries) {
    for (const auto& entry : entries)
        InitializeAbTest(entry);
    saveData_->testGroupAssigned = true;
    Save();
}

void SystemService::InitializeAbTest(const std::optional<AbTestEntry>& entry) {
    if (!entry)
        return;
    if (entry->values.empty()) {
        Log::Error("SystemService.InitializeAbTest(): Entry has no value. index=" +
                   std::to_string(entry->index) + " prefix=" + entry->prefix);
        return;
    }
    std::vector<std::string>& list = saveData_->testGroupValues;
    // Pads with empty strings so that the value pushed below lands at the entry's index: with an
    // empty list and index 2, two blanks are added and the value becomes element 2. The list is
    // only ever extended, so entries must come in ascending index order without duplicates.
    while (static_cast<int>(list.size()) < entry->index)
        list.emplace_back();
    const int k = Random::Range(0, static_cast<int>(entry->values.size()));
    // The prefix is stored with the value so that a lookup can tell which test the slot belongs
    // to: prefix "ads" and value "on" give "ads_on".
    list.push_back(entry->prefix + "_" + entry->values[k]);
}

// Sends one property per slot, named by position: test_group_0, test_group_1 and so on. Padded
// slots are sent too, with an empty value, which keeps the numbers equal to the entry indexes.
void SystemService::InitializeAnalytics(bool isInChina) {
    if (!analytics_)
        return;
    analytics_->Initialize(false, isInChina);
    std::vector<std::pair<std::string, std::string>> pairs;
    if (saveData_) {
        const std::vector<std::string>& list = saveData_->testGroupValues;
        for (std::size_t i = 0; i < list.size(); ++i)
            pairs.emplace_back("test_group_" + std::to_string(i), list[i]);
    }
    analytics_->SetUserProperty(std::move(pairs));
}

// A padded slot yields an empty string, while a missing record or an index out of range yields
// nullopt.
std::optional<std::string> SystemService::GetTestGroupRawValue(int index) const {
    if (!saveData_ || index < 0 || index >= static_cast<int>(saveData_->testGroupValues.size()))
        return std::nullopt;
    return saveData_->testGroupValues[index];
}

std::optional<std::string> SystemService::GetTestGroupStringValue(
    int index, const std::string& prefix, std::optional<std::string> defaultValue) const {
    const std::optional<std::string> raw = GetTestGroupRawValue(index);
    const std::string head = prefix + "_";
    // The slot must begin with the prefix and its underscore. With prefix "ads", "ads_on" gives
    // "on", while "speed_2" or a padded blank gives the default.
    if (!raw || raw->compare(0, head.size(), head) != 0)
        return defaultValue;
    return raw->substr(head.size());
}

std::optional<std::string> SystemService::GetTestGroupStringValue(
    const std::optional<AbTestEntry>& entry, std::optional<std::string> defaultValue) const {
    if (!entry)
        return defaultValue;
    return GetTestGroupStringValue(entry->index, entry->prefix, std::move(defaultValue));
}

// Case is ignored, and a value other than "on" or "off", such as "1", falls back to the default.
bool SystemService::GetTestGroupBoolValue(int index, const std::string& prefix, bool defaultValue) const {
    const std::optional<std::string> s = GetTestGroupStringValue(index, prefix);
    if (!s || s->empty())
        return defaultValue;
    const std::string lower = ToLower(*s);
    if (lower == "on")
        return true;
    if (lower == "off")
        return false;
    return defaultValue;
}

bool SystemService::GetTestGroupBoolValue(const std::optional<AbTestEntry>& entry, bool defaultValue) const {
    return entry ? GetTestGroupBoolValue(entry->index, entry->prefix, defaultValue) : defaultValue;
}

int SystemService::GetTestGroupIntValue(int index, const std::string& prefix, int defaultValue) const {
    const std::optional<std::string> s = GetTestGroupStringValue(index, prefix);
    if (!s || s->empty())
        return defaultValue;
    // The whole value must be an integer: "+7" gives 7, but "1.5" gives the default because
    // parsing stops at the point.
    return ReadNumber<int>(*s).value_or(defaultValue);
}

int SystemService::GetTestGroupIntValue(const std::optional<AbTestEntry>& entry, int defaultValue) const {
    return entry ? GetTestGroupIntValue(entry->index, entry->prefix, defaultValue) : defaultValue;
}

float SystemService::GetTestGroupFloatValue(int index, const std::string& prefix, float defaultValue) const {
    const std::optional<std::string> s = GetTestGroupStringValue(index, prefix);
    if (!s || s->empty())
        return defaultValue;
    // Follows the same whole-text rule as the integer lookup, but accepts fractions such as "0.5".
    return ReadNumber<float>(*s).value_or(defaultValue);
}

float SystemService::GetTestGroupFloatValue(const std::optional<AbTestEntry>& entry,
                                            float defaultValue) const {
    return entry ? GetTestGroupFloatValue(entry->index, entry->prefix, defaultValue) : defaultValue;
}

}  // namespace Oxnar::HyperCasual
