#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/Vec3.h"

// A level file as the designer tools see it: the JSON text of "Levels/" + name with the enemy's stored stroke
// in its Level component's "locusText". Loading checks the file and names the file and the field that is
// wrong; saving replaces only the stroke and keeps everything else, key order and layout included.
class LevelFile {
public:
    std::string name;
    std::string path;  // the file on disk
    std::string text;  // as read
    Json json;
    // Where the Level component sits in "components", and its stroke as stored.
    size_t levelComponent = 0;
    std::string locusText;
    std::vector<Vec3> points;

    // A level or table name is a plain file name: letters, digits, '_' and '-' only.
    static bool IsPlainName(const std::string& name);
    // The level file under the assets folder root; none, with error naming the file and the field, when it
    // is missing, is not JSON, has no Level component or its stroke does not parse.
    static std::optional<LevelFile> Load(const std::string& root, const std::string& name,
                                         std::string& error);
    // The same checks on a text already read.
    static std::optional<LevelFile> FromText(std::string name, std::string path, std::string text,
                                             std::string& error);

    // The file's text with the enemy stroke replaced by points and nothing else changed. Points equal to the
    // stored ones keep the stored text as it is.
    std::string WithPoints(const std::vector<Vec3>& newPoints) const;
    // Re-reads the file (someone may have edited it since it was opened), replaces its stroke and writes it
    // atomically. On failure nothing is written and error says why.
    static bool SaveStroke(const std::string& root, const std::string& name,
                           const std::vector<Vec3>& newPoints, std::string& error);

    // Makes level newName from level templateName (the copy gets newName as its object name) and appends it
    // to the level table tableName. Refuses to replace an existing level file; when the table cannot be
    // written, the new level file is removed again. On failure error says why.
    static bool CreateFromTemplate(const std::string& root, const std::string& newName,
                                   const std::string& templateName, const std::string& tableName,
                                   std::string& error);

    // The index of name in the level table tableName; none, with error, when the table does not load or does
    // not list it.
    static std::optional<int> IndexInTable(const std::string& root, const std::string& tableName,
                                           const std::string& name, std::string& error);

    // JSON text laid out as the shipped content files are: indented by the given number of spaces, a newline
    // at the end.
    static std::string Dump(const Json& j, int indent);
    // The indentation of a JSON text: the leading spaces of its first indented line (2 when none).
    static int DetectIndent(const std::string& text);

    static std::string LevelPath(const std::string& root, const std::string& name);
    static std::string TablePath(const std::string& root, const std::string& name);
};
