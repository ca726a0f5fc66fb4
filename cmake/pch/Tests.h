// What the test programs parse in nearly every unit, compiled once and shared
// by every test program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmake/pch/Std.h"
#include "tests/support/TestCatalog.h"
