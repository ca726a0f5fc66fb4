// Whether jobs of a storage policy or of one of its copies run: jobs that the
// job table (JMJobInfo) holds, found through their backup record
// (JMBkpJobInfo) or administrative record (JMAdminJobInfoTable).
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/ZKManageDBForJM.h"

namespace {

// The join drops backup records whose job is no longer in JMJobInfo, which is what counts as
// running here. ?1 is used twice, so the policy id is bound once and matches as data or log
// policy.
constexpr const char* kBackupJobsSql =
    "SELECT B.jobId FROM JMBkpJobInfo B JOIN JMJobInfo J ON J.jobId = B.jobId AND J.quadrelId = B.quadrelId"
    " WHERE B.dataPolicy = ?1 OR B.logPolicy = ?1 ORDER BY B.jobId";
// Selects opType too, because the caller's type list is applied to the rows in code and not in the
// SQL.
constexpr const char* kAdminJobsSql =
    "SELECT A.jobId, A.opType FROM JMAdminJobInfoTable A JOIN JMJobInfo J ON J.jobId = A.jobId"
    " AND J.quadrelId = A.quadrelId WHERE A.archGrpID = ? AND A.archGrpCopyID = ? ORDER BY A.jobId";

// The numbers of a list such as "(13, 104, 74)", or nothing when it holds
// anything else.
std::optional<std::vector<long long>> numbersOf(const std::string& text) {
    std::string inner = text;
    if (inner.size() >= 2 && inner.front() == '(' && inner.back() == ')') inner = inner.substr(1, inner.size() - 2);
    std::vector<long long> numbers;
    size_t at = 0;
    // The bound is inclusive so that the item after the last comma is looked at even when empty:
    // "13," and "" are both refused. For "(13, 104, 74)" the inner text has 11 characters with
    // commas at 2 and 7; the items are "13", " 104" and " 74", and at then becomes 12, which ends
    // the loop.
    while (at <= inner.size()) {
        const size_t comma = std::min(inner.find(',', at), inner.size());
        const std::string item = inner.substr(at, comma - at);
        char* end = nullptr;
        const long long value = std::strtoll(item.c_str(), &end, 10);
        // strtoll stops quietly at the first character it cannot use, so "13x" would pass as 13
        // without the check of the characters.
        if (end == item.c_str() || item.find_first_not_of(" 0123456789-") != std::string::npos) return std::nullopt;
        numbers.push_back(value);
        at = comma + 1;
    }
    return numbers;
}

// Adds to a text such as "5, 9"; a null list means the caller wants no ids.
void addJob(std::string* list, long long jobId) {
    if (!list) return;
    if (!list->empty()) *list += ", ";
    *list += std::to_string(jobId);
}

}  // namespace

bool ZKManageDBForJM::areBackupJobsRunningForArchGroup(unsigned long long archGroupId, bool& running, DBtran* tran,
                                                       bool, int, std::string* list) {
    std::vector<zk::db::DBRowValues> rows;
    // A failed read returns before list and running are touched, so they hold an answer only when
    // the result is true.
    if (zk::db::queryRows(tran, kBackupJobsSql, {static_cast<long long>(archGroupId)}, rows) != zk::db::DB_OK)
        return false;
    if (list) list->clear();
    for (const auto& row : rows) addJob(list, zk::db::asInt64(row[0]));
    running = !rows.empty();
    return true;
}

bool ZKManageDBForJM::areAdminJobsRunningForArchGroupCopy(unsigned long long archGroupId, unsigned long long copyId,
                                                          bool& running, DBtran* tran, bool, const std::string& opTypes,
                                                          std::string* list) {
    // The list is parsed before the database is asked, so a malformed one costs no query, and its
    // text never becomes part of the SQL.
    const auto types = numbersOf(opTypes);
    if (!types) return false;
    std::vector<zk::db::DBRowValues> rows;
    if (zk::db::queryRows(tran, kAdminJobsSql, {static_cast<long long>(archGroupId), static_cast<long long>(copyId)},
                          rows) != zk::db::DB_OK)
        return false;
    if (list) list->clear();
    running = false;
    for (const auto& row : rows) {
        const long long opType = zk::db::asInt64(row[1]);
        // Jobs of other types are skipped for both outputs: with rows of types 13 and 50 and the
        // list "(13, 104)", only the first job is listed and sets running.
        if (std::find(types->begin(), types->end(), opType) == types->end()) continue;
        addJob(list, zk::db::asInt64(row[0]));
        running = true;
    }
    return true;
}
