#pragma once

#include <string>

namespace Oxnar {

// Paths of the files the service library keeps in the application's persistent-data folder.
class SaveDataPathUtil {
public:
    static std::string MakeFullPath(const std::string& relativePath);
    static std::string GetFolderPath();
};

}  // namespace Oxnar
