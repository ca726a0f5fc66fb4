// Body of archAgingRuleExtendedUpdate: replaces a copy's extended retention
// rules by those of the document
//   <NimbraOperations_AgingRules><Extended Rule="8" RetentionDays="90" GraceDays="0" EveryXHours="0"/>...
// in document order up to the first rule of kind 0 (a list ends there, as on
// creation). One row, retVal: 0 stored, 1 a document that cannot be read.
//
// A copy is WORM when its archGroupCopy extendedFlags has the bit
// kWormCopyExtendedFlag. Such a copy may only keep or lengthen what it
// retains: 93 when a kind that stays gets fewer days (a days value of -1 keeps
// without end, longer than any count), 94 when a kind of the stored list is
// missing from the new one, so the jobs it kept would no longer be kept.
// Nothing is changed on a refusal.
#include <climits>
#include <cstdint>
#include <map>

#include "catalog/bodies/rows/XmlNumberRows.h"
#include "catalog/values/AgingRuleAnswers.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kWormCopyExtendedFlag = 0x100000000LL;
constexpr long long kStored = 0;
constexpr long long kUnreadableDocument = 1;
using archmgr::catalog::values::kWormLessRetention;
using archmgr::catalog::values::kWormFewerJobs;
constexpr long long kNoRule = 0;
using archmgr::catalog::values::kWithoutEnd;

constexpr const char* kCopyFlagsSql = "SELECT extendedFlags FROM archGroupCopy WHERE id = ?";
constexpr const char* kStoredRulesSql =
    "SELECT retentionRule, retentionDays FROM archAgingRuleExtended WHERE copyId = ?";
constexpr const char* kDeleteSql = "DELETE FROM archAgingRuleExtended WHERE copyId = ?";
constexpr const char* kInsertSql =
    "INSERT INTO archAgingRuleExtended (copyId, retentionDays, retentionRule, currPeriodBegin, currPeriodEnd,"
    " prevPeriodBegin, nextPeriodEnd, GraceDays, EveryXHours) VALUES (?, ?, ?, 0, 0, 0, 0, ?, ?)";

enum Attribute { kRule, kDays, kGraceDays, kEveryXHours };

// Days as a length: without end is longer than any count.
long long retentionLength(long long days) { return days == kWithoutEnd ? LLONG_MAX : days; }

// The rules of the list up to its first rule of kind 0.
std::vector<std::vector<long long>> listedRules(const std::vector<std::vector<long long>>& rows) {
    std::vector<std::vector<long long>> rules;
    for (const auto& row : rows) {
        if (row[kRule] == kNoRule) break;
        rules.push_back(row);
    }
    return rules;
}

// 0, or the WORM refusal of replacing the stored rules by the new ones.
long long wormRefusal(const std::vector<DBRowValues>& stored, const std::vector<std::vector<long long>>& rules) {
    std::map<long long, long long> newDays;
    for (const auto& rule : rules) newDays[rule[kRule]] = rule[kDays];
    for (const DBRowValues& row : stored) {
        const auto kept = newDays.find(asInt64(row[0]));
        if (kept == newDays.end()) return kWormFewerJobs;
        if (retentionLength(kept->second) < retentionLength(asInt64(row[1]))) return kWormLessRetention;
    }
    return kStored;
}

// Inputs: copy id, document. Output: retVal.
int archAgingRuleExtendedUpdateBody(ProcCall& call) {
    const auto rows = readXmlNumberRows(call.textInput(1), "NimbraOperations_AgingRules", "Extended",
                                        {"Rule", "RetentionDays", "GraceDays", "EveryXHours"});
    if (!rows) {
        call.yield({DBValue(kUnreadableDocument)});
        return DB_OK;
    }
    const auto rules = listedRules(*rows);
    DBRowValues copy;
    int rc = call.queryOne(kCopyFlagsSql, {call.input(0)}, copy);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    if (rc == DB_OK && (asInt64(copy[0]) & kWormCopyExtendedFlag) != 0) {
        std::vector<DBRowValues> stored;
        rc = call.query(kStoredRulesSql, {call.input(0)}, stored);
        if (rc != DB_OK) return rc;
        const long long refusal = wormRefusal(stored, rules);
        if (refusal != kStored) {
            call.yield({DBValue(refusal)});
            return DB_OK;
        }
    }
    rc = call.exec(kDeleteSql, {call.input(0)});
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    for (const auto& rule : rules) {
        // The columns are 32 bits wide: each value is stored as its low half.
        rc = call.exec(kInsertSql, {call.input(0), DBValue(static_cast<long long>(static_cast<int32_t>(rule[kDays]))),
                                    DBValue(static_cast<long long>(static_cast<int32_t>(rule[kRule]))),
                                    DBValue(static_cast<long long>(static_cast<int32_t>(rule[kGraceDays]))),
                                    DBValue(static_cast<long long>(static_cast<int32_t>(rule[kEveryXHours])))});
        if (rc != DB_OK) return rc;
    }
    call.yield({DBValue(kStored)});
    return DB_OK;
}

const ProcRegistrar registrar("archAgingRuleExtendedUpdate", &archAgingRuleExtendedUpdateBody,
                              {kCopyFlagsSql, kStoredRulesSql, kDeleteSql, kInsertSql});

}  // namespace
}  // namespace archmgr::catalog
