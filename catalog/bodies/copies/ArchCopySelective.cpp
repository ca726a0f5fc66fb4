// Body of the cursor archCopySelective: the selective copies joined with their
// copy and calendar, or, for a named copy that has no selective row yet, one
// row with an all-zero calendar and the copy's properties (how a new selective
// copy learns its start time and calendar). A copy without a calendar row
// yields nothing.
//
// The extra WHERE text of the library is only ever a filter on the selection
// type, " AND a.type IN (2, 3, 4, 6, 10)", or empty. It is read as that list of
// types and applied here, never run as SQL: a text of any other form is
// refused (3004).
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Db/Cursor/archCopySelective.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/ZKDBDataType.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace col = zkfam::ArchCopySelective_col;

constexpr const char* kCopyColumns =
    "b.archGroupId, b.flags, b.isActive, b.startTime, b.sourceCopyId, b.delayedDays, b.maxStreamNum, "
    "c.id, c.calType, c.beginYear, c.beginMonth, c.beginDate";

// Input: copy.
constexpr const char* kHasRowSql = "SELECT 1 FROM archSelectiveCopy WHERE copyId = ?";
// Input: copy.
const std::string kNewCopySql = std::string("SELECT 0, 0, 0, 0, 0, 0, 0, 0, ") + kCopyColumns +
                                " FROM archGroupCopy b JOIN APP_CustomCalendar c ON c.id = b.calendarId"
                                " WHERE b.id = ?";
// Inputs: policy (twice), copy (twice), latest end of the current period (twice).
const std::string kSelectiveSql =
    std::string("SELECT a.copyId, a.type, a.numPeriod, a.dayNumber, a.startPeriod, a.nextPeriod, a.prevPeriodBegin, "
                "a.nextPeriodEnd, ") +
    kCopyColumns +
    " FROM archSelectiveCopy a JOIN archGroupCopy b ON b.id = a.copyId"
    " JOIN APP_CustomCalendar c ON c.id = b.calendarId"
    " WHERE (? <= 1 OR b.archGroupId = ?) AND (? <= 0 OR b.id = ?) AND (? = 0 OR a.nextPeriod <= ?)"
    " ORDER BY a.copyId";

constexpr const char* kTypeFilterHead = "AND a.type IN (";

void skipBlanks(const std::string& text, size_t& at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
}

// The types of " AND a.type IN (n, m, ...)"; an empty set for an empty text;
// nothing for any other text.
std::optional<std::set<long long>> typeFilter(const std::string& text) {
    size_t at = 0;
    skipBlanks(text, at);
    if (at == text.size()) return std::set<long long>{};
    const std::string head(kTypeFilterHead);
    if (text.compare(at, head.size(), head) != 0) return std::nullopt;
    at += head.size();
    std::set<long long> types;
    for (;;) {
        skipBlanks(text, at);
        size_t digits = at;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) && digits - at < 9)
            ++digits;
        if (digits == at) return std::nullopt;
        types.insert(std::stoll(text.substr(at, digits - at)));
        at = digits;
        skipBlanks(text, at);
        if (at < text.size() && text[at] == ',') {
            ++at;
            continue;
        }
        if (at == text.size() || text[at] != ')') return std::nullopt;
        ++at;
        skipBlanks(text, at);
        if (at != text.size()) return std::nullopt;
        return types;
    }
}

// The boundaries and the copy's start time pass as 32-bit seconds.
void yieldNarrowed(ProcCall& call, DBRowValues row) {
    for (int column : {col::startPeriod, col::nextPeriod, col::prevPeriodBegin, col::nextPeriodEnd, col::copyStartTime})
        row[column] = static_cast<long long>(zkcast::d(static_cast<long>(asInt64(row[column]))));
    call.yield(std::move(row));
}

int yieldNewCopy(ProcCall& call, const DBValue& copyId) {
    DBRowValues row;
    const int rc = call.queryOne(kNewCopySql, {copyId}, row);
    if (rc == DB_OK) yieldNarrowed(call, std::move(row));
    return rc == DB_NO_DATA ? DB_OK : rc;
}

// Inputs: policy, copy, latest end of the current period (0 any), extra WHERE text.
int archCopySelectiveBody(ProcCall& call) {
    const auto types = typeFilter(call.textInput(3));
    if (!types) {
        call.setError("archCopySelective: the extra WHERE text is not a filter on selection types");
        return DB_UNSAFE_TEXT;
    }
    const DBValue& policy = call.input(0);
    const DBValue& copy = call.input(1);
    const DBValue& maxNextPeriod = call.input(2);
    if (call.intInput(1) > 0) {
        DBRowValues exists;
        const int rc = call.queryOne(kHasRowSql, {copy}, exists);
        if (rc == DB_NO_DATA) return yieldNewCopy(call, copy);
        if (rc != DB_OK) return rc;
    }
    std::vector<DBRowValues> rows;
    const int rc = call.query(kSelectiveSql, {policy, policy, copy, copy, maxNextPeriod, maxNextPeriod}, rows);
    if (rc != DB_OK) return rc;
    for (DBRowValues& row : rows)
        if (types->empty() || types->count(asInt64(row[col::selectionType]))) yieldNarrowed(call, std::move(row));
    return DB_OK;
}

const ProcRegistrar registrar("archCopySelective", &archCopySelectiveBody,
                              {kHasRowSql, kNewCopySql, kSelectiveSql});

}  // namespace
}  // namespace archmgr::catalog
