/*
 * Hands out runs of consecutive numbers from named counter rows. A draw opens its own transaction,
 * reads the row's next value, writes back that value plus the count and commits; a missing row is
 * inserted as if its next value had been 1. The drawn value is returned only after the commit has
 * succeeded; a failure on the way rolls back and returns 0.
 */
#include "service/common/NBCounterDraw.h"

#include <cstdint>
#include <cstdio>

#include "Db/Tbl/NBCounter.h"
#include "platform/db/DBResult.h"

namespace {

// The value is kept in two 32-bit halves: next_h holds the high bits.
long long joinHalves(int high, int low) {
    // Both halves go through uint32_t so that a negative low half is not sign-extended over the
    // high one: high 1 and low -1 join to 0x1FFFFFFFF.
    return static_cast<long long>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                  static_cast<uint32_t>(low));
}
int highHalf(long long value) { return static_cast<int>(static_cast<uint64_t>(value) >> 32); }
int lowHalf(long long value) { return static_cast<int>(static_cast<uint32_t>(value)); }

// Reads and advances the row by count on the open transaction: the first
// value drawn, or 0 with *error set.
long long advance(DBtran& tran, const char* name, long long count, int* error, std::string& text) {
    NBCounter counter(&tran);
    counter.setWhere("name = '%s'", name);
    int rc = getOneRow(counter, false, -1, 0);
    long long value = 1;
    if (rc == zk::db::DB_OK) {
        value = joinHalves(counter.getDataPtr()->next_h, counter.getDataPtr()->next_l);
        // The row holds the next value to hand out: with 10 stored and a count of 5 the caller
        // gets 10 to 14 and the row moves to 15.
        rc = counter.rowUpdate("next_h = %d, next_l = %d", highHalf(value + count), lowHalf(value + count));
    } else if (rc == zk::db::DB_NO_DATA) {
        NBCounter_t row;
        std::snprintf(row.name, sizeof(row.name), "%s", name);
        // value is still 1 here, so a first draw of 5 hands out 1 to 5 and stores 6.
        row.next_h = highHalf(value + count);
        row.next_l = lowHalf(value + count);
        counter.setValues(&row);
        rc = counter.rowInsert(true);
    }
    if (rc != zk::db::DB_OK) {
        *error = rc;
        text = counter.getErrorStr(rc);
        return 0;
    }
    return value;
}

}  // namespace

long long amhx::common::nbCounterNextCount(int* error, const char* counterName, std::string* errorText) {
    return nbCounterNextCounts(error, counterName, 1, errorText);
}

long long amhx::common::nbCounterNextCounts(int* error, const char* counterName, long long count,
                                            std::string* errorText) {
    int ignored = 0;
    if (!error) error = &ignored;
    *error = zk::db::DB_OK;
    if (count < 1) {
        *error = zk::db::DB_BAD_CALL;
        if (errorText) *errorText = "no value asked for";
        return 0;
    }
    std::string text;
    DBtran tran;
    int rc = tran.startTran();
    long long value = 0;
    if (rc != zk::db::DB_OK) {
        text = tran.getErrorStr(rc);
    } else {
        value = advance(tran, counterName ? counterName : "", count, &rc, text);
        if (value > 0 && (rc = tran.commitTran()) != zk::db::DB_OK) {
            text = tran.getErrorStr(rc);
            value = 0;
        }
        // A failed commit has set value to 0, so it is rolled back here as well.
        if (value <= 0) tran.rollbackTran();
    }
    if (value <= 0) {
        *error = rc;
        if (errorText) *errorText = text;
    }
    return value;
}
