#pragma once
// Policy 10 "Gold" (two streams) with no copies yet, a built-in key provider
// for the copies' key pairs, a fixed clock, and the creation's own calls.
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/seams/Seams.h"
#include "platform/settings/ZKGlobalParam.h"
#include "retention/LocalTime.h"
#include "service/policycreation/CopyCreationRecords.h"
#include "tests/keys/KeysTestKit.h"

namespace copiestest {

class CopiesTest : public zk::test::KeysTest {
protected:
    static constexpr long long kNow = 1800000000;

    void SetUp() override {
        KeysTest::SetUp();
        zk::seams::setWallClock([] { return kNow; });
        addProvider(1, 1, 3, 256, "NULL", "builtin");
        sql("INSERT INTO archGroup (id, name, maxStreams, type) VALUES (10, 'Gold', 2, 1)");
    }

    long long copyColumn(long long copyId, const std::string& column) {
        return number("SELECT " + column + " FROM archGroupCopy WHERE id = " + std::to_string(copyId));
    }
    static void param(const std::string& name, const std::string& value) {
        ASSERT_EQ(ZKGlobalParam::set(name, value), 0) << name;
    }

    static CreateArchGroupCopyArgs_t args(const std::string& name) {
        CreateArchGroupCopyArgs_t a;
        a.archGroupId = 10;
        a.copyName = name;
        return a;
    }
    unsigned create(CreateArchGroupCopyArgs_t& a, CreateArchGroupCopyRet_t& ret) {
        return hx.createArchGroupCopy(&a, &ret, "", false);
    }
    // Creates the copy and gives its id, failing the test on a status; the
    // creation writes back into a.
    long long made(CreateArchGroupCopyArgs_t&& a) { return made(a); }
    long long made(CreateArchGroupCopyArgs_t& a) {
        CreateArchGroupCopyRet_t ret;
        const unsigned status = create(a, ret);
        EXPECT_EQ(status, 0u) << a.copyName;
        return ret.archCopyId;
    }
    static long long midnight() { return amhx::retention::localMidnight(kNow); }

    ArchiveManagerHX hx{nullptr};
};

}  // namespace copiestest
