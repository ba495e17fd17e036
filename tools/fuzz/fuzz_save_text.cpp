// The game's save text, as read from the preference key "saveData": a record or a refusal with a reason, and
// a record that survives being written and read back.
#include "fuzz/FuzzSupport.h"
#include "game/SaveData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    std::optional<SaveData> save = SaveData::Parse(fuzz::Text(data, size), error);
    if (!save) {
        fuzz::CheckRefusal(error);
        return 0;
    }
    for (bool pretty : {false, true}) {
        const std::string written = save->ToJson(pretty);
        std::optional<SaveData> again = SaveData::Parse(written, error);
        fuzz::Check(again && *again == *save, "save record does not survive a write and read", written);
    }
    save->EquipSword("", "");
    save->UnlockSword(save->UsingSwordName());
    fuzz::Check(save->IsUnlockedSword(save->UsingSwordName()), "unlocked sword not found");
    return 0;
}
