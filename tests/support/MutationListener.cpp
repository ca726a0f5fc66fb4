// Linked into every test program of a build with the mutation pass: tells the
// database layer which test runs, as the filter pattern that selects it again.
// Statements run while a suite sets up or tears down belong to the whole suite,
// and those run outside any suite to the whole program.
#include <gtest/gtest.h>

#include "platform/db/mutation/MutationHook.h"

namespace {

using zk::db::mutation::setCurrentTest;

class MutationListener : public ::testing::EmptyTestEventListener {
    void OnTestSuiteStart(const ::testing::TestSuite& suite) override {
        setCurrentTest(std::string(suite.name()) + ".*");
    }
    void OnTestStart(const ::testing::TestInfo& test) override {
        setCurrentTest(std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        setCurrentTest(std::string(test.test_suite_name()) + ".*");
    }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override { setCurrentTest("*"); }
};

// Before main: gtest's own main and the programs that have their own both run with it.
const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new MutationListener);
    return true;
}();

}  // namespace
