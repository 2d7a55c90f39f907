// Every test process gets its own temporary data root before anything asks for the application folders.

#include "support/TestRoot.h"

#include "common/AppPathes.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    CAppPathes::SetDataRoot(test::ProcessDataRoot());
    return RUN_ALL_TESTS();
}
