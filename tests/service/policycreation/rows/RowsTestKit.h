#pragma once
// A catalogue with an in-process service object and a capture of its log.
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "tests/support/TestCatalog.h"

namespace rowstest {

class RowsTest : public zk::test::CatalogTest {
protected:
    long long count(const std::string& tableAndWhere) { return catalog.scalar("SELECT COUNT(*) FROM " + tableAndWhere); }
    // Makes the next insert into table fail inside the database.
    void refuseInserts(const std::string& table) {
        sql("CREATE TRIGGER refuse_" + table + " BEFORE INSERT ON " + table +
            " BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    }

    ArchiveManagerHX hx{nullptr};
    zk::log::Capture log;
};

}  // namespace rowstest
