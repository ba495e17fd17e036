// The equipment table resource: a table or a refusal with a reason; Find answers any level index with the
// entry of its place in the cycle.
#include <climits>

#include "fuzz/FuzzSupport.h"
#include "game/EquipTable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    std::optional<EquipTable> table = EquipTable::Parse(fuzz::Text(data, size), error);
    if (!table) {
        fuzz::CheckRefusal(error);
        return 0;
    }
    fuzz::Check(table->maxIndex >= 0, "negative maxIndex");
    for (int index : {0, 1, 4, 99, INT_MAX, -1, INT_MIN}) {
        EquipTable::Entry entry = table->Find(index);
        fuzz::Check(entry.levelIndex >= 0 && entry.levelIndex <= table->maxIndex, "entry outside the cycle");
    }
    return 0;
}
