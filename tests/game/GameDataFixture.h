#pragma once

#include <gtest/gtest.h>

#include "platform/Resources.h"
#include "support/TempDir.h"

// Points the resource loader at a temporary assets folder for one test.
class TempAssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousRoot_ = Resources::Root();
        Resources::SetRoot(assets.str());
    }
    void TearDown() override { Resources::SetRoot(previousRoot_); }

    TempDir assets;

private:
    std::string previousRoot_;
};
