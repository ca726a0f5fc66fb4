#pragma once
// One catalogue step refused for a scope: a refusal that starts with "BEFORE "
// is a trigger's timing and event ("BEFORE INSERT ON archTask"), made to abort;
// any other non-empty text names a procedure whose next call fails with code.
// Both are taken away at the end of the scope.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/DBFaults.h"
#include "tests/support/TestCatalog.h"

namespace zk::test {

class RefusedStep {
public:
    RefusedStep(const TestCatalog& catalog, const std::string& refusal, int code) : m_catalog(catalog) {
        if (refusal.rfind("BEFORE ", 0) == 0)
            EXPECT_EQ(catalog.exec("CREATE TRIGGER refuse " + refusal + " BEGIN SELECT RAISE(ABORT, 'refused'); END"), 0);
        else if (!refusal.empty())
            zk::db::faults::injectNext(zk::db::faults::Point::Call, code, refusal);
    }
    ~RefusedStep() {
        zk::db::faults::clearAll();
        EXPECT_EQ(m_catalog.exec("DROP TRIGGER IF EXISTS refuse"), 0);
    }
    RefusedStep(const RefusedStep&) = delete;
    RefusedStep& operator=(const RefusedStep&) = delete;

private:
    const TestCatalog& m_catalog;
};

}  // namespace zk::test
