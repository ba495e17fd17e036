/*
 * Joins relative paths to the application's persistent-data folder; an absolute path given to
 * MakeFullPath replaces that folder.
 */
#include "services/SaveDataPathUtil.h"

#include <filesystem>

#include "platform/Time.h"

namespace Oxnar {

std::string SaveDataPathUtil::MakeFullPath(const std::string& relativePath) {
    return (std::filesystem::path(GetFolderPath()) / relativePath).string();
}

std::string SaveDataPathUtil::GetFolderPath() {
    return Application::persistentDataPath();
}

}  // namespace Oxnar
