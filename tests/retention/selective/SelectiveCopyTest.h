#pragma once
// The fixture of the selective-copy tests: a fresh catalogue, the zone pinned
// to UTC unless a test pins another, a clock the test sets, captured log
// lines, and the rows a selective copy stands on.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/DBProcRegistry.h"
#include "platform/log/LogCapture.h"
#include "platform/seams/Seams.h"
#include "retention/selective/AMSelectiveCopy.h"
#include "tests/retention/CopyRows.h"
#include "tests/support/TestCatalog.h"
#include "tests/support/TimeZone.h"

namespace selectivetest {

using zk::test::localText;
using zk::test::localTime;

constexpr int kWeekly = 2, kDaily = 3, kMonthly = 4, kNthWeekday = 6, kHourly = 10;

struct SelectiveRow {
    int copyId = 0;
    int type = kWeekly;
    int numPeriod = 1;
    int dayNumber = 0;
    long long startPeriod = 0;
    long long nextPeriod = 0;
    long long prevPeriodBegin = 0;
    long long nextPeriodEnd = 0;
};

// Puts body in place of a procedure's or body-backed cursor's body while the
// object lives (registering it when no body is there yet).
class StandIn {
public:
    StandIn(const char* object, zk::db::ProcBody body) : m_object(object) {
        m_previous = zk::db::replaceProcedure(object, body);
        if (!m_previous) {
            zk::db::registerProcedure(object, body);
            m_previous = &noBody;
        }
    }
    ~StandIn() { zk::db::replaceProcedure(m_object, m_previous); }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

private:
    static int noBody(zk::db::ProcCall&) { return 3001; }
    const char* m_object;
    zk::db::ProcBody m_previous;
};

class SelectiveCopyTest : public zk::test::CatalogTest {
protected:
    ~SelectiveCopyTest() override { zk::seams::resetAll(); }

    void setClock(long long t) {
        zk::seams::setWallClock([t] { return static_cast<int64_t>(t); });
    }

    // A selective copy (type 2) on the given calendar, without its calendar row.
    void insertSelectiveCopy(int copyId, long long startTime, int calendarId = 1) {
        retention::test::CopyRow copy;
        copy.id = copyId;
        copy.type = 2;
        copy.startTime = startTime;
        copy.calendarId = calendarId;
        retention::test::insertCopy(catalog, copy);
    }

    void insertSelectiveRow(const SelectiveRow& r) {
        ASSERT_EQ(catalog.exec("INSERT INTO archSelectiveCopy VALUES (" + std::to_string(r.copyId) + ", " +
                               std::to_string(r.type) + ", " + std::to_string(r.numPeriod) + ", " +
                               std::to_string(r.dayNumber) + ", " + std::to_string(r.startPeriod) + ", " +
                               std::to_string(r.nextPeriod) + ", " + std::to_string(r.prevPeriodBegin) + ", " +
                               std::to_string(r.nextPeriodEnd) + ")"),
                  0);
    }

    long long stored(int copyId, const char* column) const {
        return catalog.scalar(std::string("SELECT ") + column + " FROM archSelectiveCopy WHERE copyId = " +
                              std::to_string(copyId));
    }

    zk::test::TimeZone zone{"UTC"};
    zk::log::Capture capture;
};

}  // namespace selectivetest
