/*
 * Lets an update test change one thing about a stored copy and see what comes of it. A test takes
 * a request that mirrors the row from unchanged(), alters the fields it is about, sends it through
 * update(), and reads columns back with copyColumn(). The copy must be in the catalog before
 * unchanged() runs, because the request is filled from the database and not from defaults.
 */
#pragma once
// Policy 10 "Gold" (two streams) with its primary copy 100 and the secondary
// copies 200 "Second" and 300 "Third", a fixed clock, a capture of the log
// lines, and requests that ask for a copy as it is stored.
#include <gtest/gtest.h>

#include <string>

#include "Db/Tbl/archGroupCopy.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBMutation.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "platform/seams/Seams.h"
#include "platform/settings/ZKGlobalParam.h"
#include "retention/LocalTime.h"
#include "service/policyupdates/CopyUpdateRecords.h"
#include "tests/support/TestCatalog.h"

namespace updatetest {

class UpdateTest : public zk::test::CatalogTest {
protected:
    static constexpr long long kNow = 1800000000;

    void SetUp() override {
        // The lambda needs no capture because kNow is a static constant. TearDown resets the seams
        // so that the fixed time does not reach later tests.
        zk::seams::setWallClock([] { return kNow; });
        sql("INSERT INTO archGroup (id, name, maxStreams, type, defaultCopy) VALUES (10, 'Gold', 2, 1, 100)");
        addCopy(100, 1, "Primary");
        addCopy(200, 2, "Second");
        addCopy(300, 3, "Third");
    }
    void TearDown() override { zk::seams::resetAll(); }

    long long copyColumn(long long copyId, const std::string& column) {
        return number("SELECT " + column + " FROM archGroupCopy WHERE id = " + std::to_string(copyId));
    }
    // ASSERT_EQ leaves only this helper, so a failed set marks the test as failed while the caller
    // runs on.
    static void param(const std::string& name, const std::string& value) {
        ASSERT_EQ(ZKGlobalParam::set(name, value), 0) << name;
    }
    static long long midnight() { return amhx::retention::localMidnight(kNow); }

    // Both extra strings are appended straight after the last fixed item, so each must begin with
    // a comma and they must list equally many items: ", flags" goes with ", 4".
    void addCopy(int id, int copy, const std::string& name, const std::string& columns = "",
                 const std::string& values = "") {
        sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name, type, startTime, endTime, archCheckStartTime, "
            "calendarId" +
            columns + ") VALUES (" + std::to_string(id) + ", 10, " + std::to_string(copy) + ", '" + name +
            "', 1, 1000, 2147483647, 500, 1" + values + ")");
    }

    // A request that asks for the copy as it is stored.
    static UpdateArchGroupCopyArgs_t unchanged(int copyId) {
        const zk::db::mutation::TestsOwnSql own;  // the test's read of the copy, not the code's under test
        ArchGroupCopy table(nullptr);
        table.setWhere("id = %d", copyId);
        EXPECT_EQ(getOneRow(table, false, -1, 0), 0) << copyId;
        const ArchGroupCopy_t& c = *table.getDataPtr();
        UpdateArchGroupCopyArgs_t a;
        a.archGroupId = static_cast<uint64_t>(c.archGroupId);
        a.archCopyId = static_cast<uint64_t>(c.id);
        a.name = c.name;
        a.flags = c.flags;
        a.dedupeFlags = c.dedupeFlags;
        a.isActive = c.isActive;
        a.isSnapCopy = c.isSnapCopy;
        a.isMirrorCopy = c.isMirrorCopy;
        a.type = c.type;
        a.startTime = c.startTime;
        // Narrowed to 32 bits; the 2147483647 that addCopy stores is the largest value that fits.
        a.endTime = static_cast<int32_t>(c.endTime);
        a.maxMultiplex = c.maxMultiplex;
        a.archCheckStartTime = c.archCheckStartTime;
        a.sourceCopyId = static_cast<uint64_t>(c.sourceCopyId);
        a.delayedDays = static_cast<uint64_t>(c.delayedDays);
        a.maxStreamNum = static_cast<uint64_t>(c.maxStreamNum);
        a.calendarId = c.calendarId;
        a.encType = c.encType;
        a.encKeyLen = c.encKeyLen;
        a.extendedFlags = static_cast<uint64_t>(c.extendedFlags);
        return a;
    }

    // Gives back the call's return code only; the reply structure is dropped.
    int update(UpdateArchGroupCopyArgs_t& a) {
        UpdateArchGroupCopyRet_t ret;
        return hx.updateArchGroupCopy(&a, &ret);
    }

    // Declared before hx, so it exists when hx is constructed and outlives it.
    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

}  // namespace updatetest
