/*
 * Reads level and level table JSON from disk, checks its shape before anything uses it, and writes
 * it back with as little change as it can. Loading runs from the name check to the path, the text,
 * the parsed tree and the decoded stroke. The result keeps text and tree side by side, because
 * saving prefers to splice the new stroke into the text and dumps the tree only when that cannot
 * be done. Saving a stroke and copying a template both start from a full load, so a file that
 * fails the checks is not built upon.
 */
#include "game/LevelFile.h"

#include <algorithm>
#include <filesystem>

#include "fighters/LocusData.h"
#include "platform/AtomicFile.h"

namespace {

constexpr const char* kLocusKey = "locusText";

std::optional<Json> ParseFile(const std::string& path, const std::string& text, std::string& error) {
    std::string parseError;
    std::optional<Json> j = ParseJson(text, parseError);
    if (!j) {
        error = path + ": not valid JSON: " + parseError;
        return std::nullopt;
    }
    // Valid JSON can also be an array or a bare number. The callers look members up by key, so
    // only an object gets through.
    if (!j->is_object()) {
        error = path + ": expected a JSON object at the top level, found " + std::string(j->type_name());
        return std::nullopt;
    }
    return j;
}

// Sets error only when it returns none. A directory, or a path whose status cannot be read, also
// counts as not found, because the error_code overload answers false instead of throwing.
std::optional<std::string> ReadExisting(const std::string& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = path + ": file not found";
        return std::nullopt;
    }
    std::optional<std::string> text = ReadFile(path);
    if (!text)
        error = path + ": cannot be read";
    return text;
}

// The position of the one place where key is followed by the string literal literal; none when there is no
// such place or more than one.
std::optional<size_t> FindUniqueMember(const std::string& text, const std::string& key,
                                       const std::string& literal) {
    // Dumping the key adds its quotes, so a longer key that merely ends in the same letters does
    // not match.
    const std::string quotedKey = Json(key).dump();
    std::optional<size_t> found;
    for (size_t at = text.find(quotedKey); at != std::string::npos; at = text.find(quotedKey, at + 1)) {
        size_t p = at + quotedKey.size();
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\n' || text[p] == '\r'))
            ++p;
        // The quoted key can also stand in the text as a value. Only a colon after it, with
        // optional JSON whitespace between, makes it a member name.
        if (p >= text.size() || text[p] != ':')
            continue;
        ++p;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\n' || text[p] == '\r'))
            ++p;
        // The literal includes its closing quote, so a match covers the whole stored string and
        // not the start of a longer one. p is at most text.size() here, which compare accepts as a
        // position.
        if (text.compare(p, literal.size(), literal) != 0)
            continue;
        // With a second match the text alone cannot tell which one belongs to the Level component,
        // so the caller has to go by the tree.
        if (found)
            return std::nullopt;
        found = p;
    }
    return found;
}

// Compares exactly, without tolerance: the smallest change to a coordinate makes a new stroke, and
// so does a NaN, which is unequal even to itself.
bool SamePoints(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z)
            return false;
    }
    return true;
}

// On success levelNames exists, is an array and holds nothing but strings, though it may be empty.
// IndexInTable and CreateFromTemplate use it without checking again.
std::optional<Json> LoadTable(const std::string& path, std::string& error) {
    std::optional<std::string> text = ReadExisting(path, error);
    if (!text)
        return std::nullopt;
    std::optional<Json> j = ParseFile(path, *text, error);
    if (!j)
        return std::nullopt;
    auto names = j->find("levelNames");
    if (names == j->end() || !names->is_array()) {
        error = path + ": levelNames: expected an array of level names";
        return std::nullopt;
    }
    for (size_t i = 0; i < names->size(); ++i) {
        if (!(*names)[i].is_string()) {
            error = path + ": levelNames[" + std::to_string(i) + "]: expected a string, found " +
                    std::string((*names)[i].type_name());
            return std::nullopt;
        }
    }
    return j;
}

}  // namespace

bool LevelFile::IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > 128)
        return false;
    // Spelled-out ranges keep the locale out of it and turn down the bytes of non-ASCII letters.
    // Dots and slashes fail too, so a name such as ../x cannot lead LevelPath or TablePath out of
    // their folders.
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::string LevelFile::LevelPath(const std::string& root, const std::string& name) {
    return (std::filesystem::path(root) / "Levels" / (name + ".json")).string();
}

std::string LevelFile::TablePath(const std::string& root, const std::string& name) {
    return (std::filesystem::path(root) / "LevelTables" / (name + ".json")).string();
}

std::optional<LevelFile> LevelFile::Load(const std::string& root, const std::string& name,
                                         std::string& error) {
    if (!IsPlainName(name)) {
        error = "level name '" + name + "' is not a plain file name (letters, digits, '_' and '-')";
        return std::nullopt;
    }
    std::string path = LevelPath(root, name);
    std::optional<std::string> text = ReadExisting(path, error);
    if (!text)
        return std::nullopt;
    return FromText(name, std::move(path), std::move(*text), error);
}

std::optional<LevelFile> LevelFile::FromText(std::string name, std::string path, std::string text,
                                             std::string& error) {
    std::optional<Json> j = ParseFile(path, text, error);
    if (!j)
        return std::nullopt;
    auto components = j->find("components");
    if (components == j->end() || !components->is_array()) {
        error = path + ": components: expected an array holding the Level component";
        return std::nullopt;
    }
    std::optional<size_t> index;
    // Stops at the first component of type Level and ignores later ones. value() yields null for a
    // missing type, so c["type"] is reached only when the key exists and holds a string.
    for (size_t i = 0; i < components->size() && !index; ++i) {
        const Json& c = (*components)[i];
        if (c.is_object() && c.value("type", Json()).is_string() && c["type"] == "Level")
            index = i;
    }
    if (!index) {
        error = path + ": components: no component of type \"Level\"";
        return std::nullopt;
    }
    LevelFile file;
    const std::string field = "components[" + std::to_string(*index) + "]." + kLocusKey;
    const Json& level = (*components)[*index];
    // The stroke is optional: a missing or empty field loads with no points, while a field of
    // another type or one that does not parse fails the whole load.
    if (auto it = level.find(kLocusKey); it != level.end()) {
        if (!it->is_string()) {
            error = path + ": " + field + ": expected a string, found " + std::string(it->type_name());
            return std::nullopt;
        }
        file.locusText = it->get<std::string>();
    }
    if (!file.locusText.empty()) {
        LocusData data;
        std::string locusError;
        if (!LocusData::Parse(file.locusText, data, locusError)) {
            error = path + ": " + field + ": " + locusError;
            return std::nullopt;
        }
        file.points = std::move(data.points);
    }
    // The moves come last because the error messages above still need path, and level and
    // components refer into *j. The component's index stays valid in the moved tree.
    file.name = std::move(name);
    file.path = std::move(path);
    file.text = std::move(text);
    file.json = std::move(*j);
    file.levelComponent = *index;
    return file;
}

std::string LevelFile::WithPoints(const std::vector<Vec3>& newPoints) const {
    // Unchanged points return the stored text itself, since writing them out through LocusData
    // need not reproduce the same number formatting.
    if (SamePoints(newPoints, points))
        return text;
    LocusData data{newPoints};
    const std::string newLocus = data.ToJson();
    // Splice the new string into the text so that every other byte stays as it was.
    const std::string oldLiteral = Json(locusText).dump();
    if (!locusText.empty()) {
        if (std::optional<size_t> at = FindUniqueMember(text, kLocusKey, oldLiteral)) {
            std::string out = text;
            out.replace(*at, oldLiteral.size(), Json(newLocus).dump());
            return out;
        }
    }
    // No unique stored stroke to splice over (none stored yet): the whole tree, in its own key order.
    Json j = json;
    // The index picks the right component even when several hold the same stroke, and the
    // assignment creates the field if it is missing.
    j["components"][levelComponent][kLocusKey] = newLocus;
    return Dump(j, DetectIndent(text));
}

bool LevelFile::SaveStroke(const std::string& root, const std::string& name,
                           const std::vector<Vec3>& newPoints, std::string& error) {
    std::optional<LevelFile> file = Load(root, name, error);
    if (!file)
        return false;
    std::string writeError;
    // Since Load succeeded, this replaces an existing level and does not start a new one.
    // Unchanged points still cause a write, of the text just read.
    if (!WriteFileAtomic(file->path, file->WithPoints(newPoints), &writeError)) {
        error = file->path + ": not saved: " + writeError;
        return false;
    }
    return true;
}

std::optional<int> LevelFile::IndexInTable(const std::string& root, const std::string& tableName,
                                           const std::string& name, std::string& error) {
    if (!IsPlainName(tableName)) {
        error = "table name '" + tableName + "' is not a plain file name (letters, digits, '_' and '-')";
        return std::nullopt;
    }
    const std::string path = TablePath(root, tableName);
    std::optional<Json> table = LoadTable(path, error);
    if (!table)
        return std::nullopt;
    const Json& names = (*table)["levelNames"];
    // The index counts from 0 and the first match wins: in [A, B, A], A gives 0. The comparison is
    // case-sensitive.
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return static_cast<int>(i);
    }
    error = path + ": levelNames does not list " + name;
    return std::nullopt;
}

bool LevelFile::CreateFromTemplate(const std::string& root, const std::string& newName,
                                   const std::string& templateName, const std::string& tableName,
                                   std::string& error) {
    // templateName is not checked here because Load does it.
    if (!IsPlainName(newName) || !IsPlainName(tableName)) {
        error = "level and table names must be plain file names (letters, digits, '_' and '-')";
        return false;
    }
    std::optional<LevelFile> from = Load(root, templateName, error);
    if (!from)
        return false;
    const std::string tablePath = TablePath(root, tableName);
    std::optional<Json> table = LoadTable(tablePath, error);
    if (!table)
        return false;
    const std::string path = LevelPath(root, newName);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        error = path + ": already exists; a new level never replaces one";
        return false;
    }
    Json level = from->json;
    // Only a top-level name that already exists is changed; a template without one gives a copy
    // without one.
    if (level.contains("name"))
        level["name"] = newName;
    std::string writeError;
    // The level file is written before the table, so an entry added below does not name a file
    // that has yet to be written.
    if (!WriteFileAtomic(path, Dump(level, DetectIndent(from->text)), &writeError)) {
        error = path + ": not written: " + writeError;
        return false;
    }
    Json& names = (*table)["levelNames"];
    // The table may already list the name although its file is missing. The entry then keeps its
    // place and no duplicate is added.
    if (std::find(names.begin(), names.end(), Json(newName)) == names.end())
        names.push_back(newName);
    // The text is read again only for its indentation. If that fails, the empty string makes
    // DetectIndent answer 2.
    std::optional<std::string> tableText = ReadFile(tablePath);
    if (!WriteFileAtomic(tablePath, Dump(*table, DetectIndent(tableText.value_or(""))), &writeError)) {
        std::filesystem::remove(path, ec);
        error = tablePath + ": not written (" + writeError + "); " + path + " was removed again";
        return false;
    }
    return true;
}

std::string LevelFile::Dump(const Json& j, int indent) {
    return j.dump(indent) + "\n";
}

int LevelFile::DetectIndent(const std::string& text) {
    size_t line = text.find('\n');
    while (line != std::string::npos && line + 1 < text.size()) {
        size_t start = line + 1;
        size_t end = start;
        while (end < text.size() && text[end] == ' ')
            ++end;
        // Lines holding only spaces say nothing about the layout and are passed over. For a brace,
        // a newline and four spaces before a key, start is 2 and end is 6, giving 4. Tabs are not
        // counted, so a file indented with tabs alone ends at the default.
        if (end > start && end < text.size() && text[end] != '\n')
            return static_cast<int>(end - start);
        line = text.find('\n', start);
    }
    return 2;
}
