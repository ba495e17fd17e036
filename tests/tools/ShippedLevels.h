#pragma once

// The shipped level table for tests that run one case per level, and the fixture they share.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/LevelTable.h"
#include "platform/Resources.h"
#include "platform/Templates.h"

namespace shipped {

inline constexpr const char* kAssets = STROKEBLADE_SOURCE_DIR "/assets";

// Level indices of the shipped level table; read while the cases are generated.
inline std::vector<int> LevelIndices() {
    Resources::SetRoot(kAssets);
    std::optional<LevelTable> table = LevelTable::Load("Default");
    std::vector<int> indices;
    for (size_t i = 0; table && i < table->levelNames.size(); ++i)
        indices.push_back(static_cast<int>(i));
    return indices;
}

// The shipped content, with a clean template cache around each case.
template <typename Param>
class LevelTest : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override {
        Resources::SetRoot(kAssets);
        Templates::ClearCache();
    }
    void TearDown() override { Templates::ClearCache(); }
};

}  // namespace shipped
