#pragma once
// A private HOME and no product folder override for every kvclap test.

#include "kvclap/kv_Paths.h"
#include "tests/support/TempHome.h"

class KvclapTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        kvclap::setProductRootOverride({});
    }
    void TearDown() override {
        kvclap::setProductRootOverride({});
        TempHome::TearDown();
    }
};
