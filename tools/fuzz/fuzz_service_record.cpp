// The service record stored under "Oxnar.HyperCasual.SystemService.SaveData": read as the system service
// reads it (then repaired), a refusal must carry a reason, and a record must survive a write and read.
#include "fuzz/FuzzSupport.h"
#include "services/SystemService.h"

using Record = Oxnar::HyperCasual::SystemService::SaveData;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Record record;
    std::string error;
    if (!JsonUtility::FromJson(fuzz::Text(data, size), record, error)) {
        fuzz::CheckRefusal(error);
        return 0;
    }
    record.Verify(250.0f);
    fuzz::Check(record.msaa != 0 && record.urpDpi != 0.0f, "repaired record still has a zero field");
    const std::string written = JsonUtility::ToJson(record);
    Record again;
    fuzz::Check(JsonUtility::FromJson(written, again, error), "written record cannot be read", error);
    fuzz::Check(JsonUtility::ToJson(again) == written, "record changes on a write and read", written);
    return 0;
}
