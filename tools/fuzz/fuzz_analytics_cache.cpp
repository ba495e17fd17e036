// The analytics wrapper's remote configuration cache (oxnar_firebase_manager_cache.json), read when the
// wrapper is created: a good file fills the table, anything else is logged and leaves no table.
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTempDir.h"
#include "services/FileWriter.h"
#include "services/FirebaseWrapper.h"

namespace {

using Oxnar::FirebaseWrapper;

// The dependency callback is dropped without being called, so this SDK never reports a status and
// a wrapper built on it has only the cache file to fill its table from.
class NullAnalyticsSdk : public IAnalyticsSdk {
public:
    void CheckDependenciesAsync(std::function<void(DependencyStatus)>) override {}
    void Poll() override {}
    void LogEvent(const std::string&) override {}
    void LogEvent(const std::string&, const std::vector<Parameter>&) override {}
    void SetUserProperty(const std::string&, const std::string&) override {}
};

std::unique_ptr<fuzz::TempDir> g_dir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    g_dir = std::make_unique<fuzz::TempDir>();
    // A failed check ends in abort, which skips exit handlers, so the folder and the cache file
    // that broke the check stay on disk.
    std::atexit([] { g_dir.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    g_dir->Write(FirebaseWrapper::kCacheFileName, text);

    FirebaseWrapper::ConfigData expected;
    std::string error;
    // Parsing the same bytes directly gives the verdict and the keys that the wrapper is held to
    // below.
    const bool good = JsonUtility::FromJson(text, expected, error);

    // The capture has to exist before the wrapper, whose constructor reads the cache and logs a
    // refusal.
    LogCapture log;
    Oxnar::FileWriter writer;
    FirebaseWrapper wrapper(writer, g_dir->File(FirebaseWrapper::kCacheFileName),
                            std::make_unique<NullAnalyticsSdk>());
    fuzz::Check(wrapper.RemoteConfigReady() == good,
                "table read from a file the reader refuses, or not read");
    if (!good) {
        fuzz::Check(log.Count(LogLevel::Exception) > 0, "a broken cache file was not logged");
        return 0;
    }
    // The typed getters only have to survive whatever text a value holds; GetConfig must also find
    // the key.
    for (const FirebaseWrapper::ConfigDataItem& item : expected.items) {
        (void)wrapper.GetConfigBool(item.key);
        (void)wrapper.GetConfigInt(item.key);
        (void)wrapper.GetConfigFloat(item.key);
        std::string value;
        fuzz::Check(wrapper.GetConfig(item.key, value), "a cached key is missing", item.key);
    }
    return 0;
}
