// The level table resource: a table or a refusal with a reason; any level index maps into the table.
#include <climits>

#include "fuzz/FuzzSupport.h"
#include "game/LevelTable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    std::optional<LevelTable> table = LevelTable::Parse(fuzz::Text(data, size), error);
    if (!table) {
        fuzz::CheckRefusal(error);
        return 0;
    }
    const int n = static_cast<int>(table->levelNames.size());
    for (int index : {0, 1, 7, 12345, INT_MAX, -1, INT_MIN}) {
        const int actual = table->GetActualLevelIndex(index);
        fuzz::Check(n == 0 || (actual >= 0 && actual < n), "level index outside the table");
        (void)table->GetLoopCount(index);
    }
    return 0;
}
