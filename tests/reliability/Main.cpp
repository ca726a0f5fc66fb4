// The test program's entry: a child started to run a road runs it and exits;
// otherwise the tests run.
#include <gtest/gtest.h>

#include "tests/reliability/RoadChild.h"

int main(int argc, char** argv) {
    reliability::runRoadIfChild();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
