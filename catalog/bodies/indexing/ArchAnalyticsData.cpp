// Bodies of the analytics exchange.
//
// archGetAnalyticsData: the virtual machines of a job. Input: job id.
//
// archSetAnalyticsData: stores the rows of a row-list text, each
//   SELECT quadrelId,clientId,appType,appId,backupSetId,jobId,"vmName",pseudoClientId,flags, 1
// joined by " UNION ALL " (a double quote inside the name written twice). The
// text is read as data, never run: anything else in it fails the call and
// stores nothing. A row replaces the machine's entry but keeps its reported
// result. Input: the text. Output: o_retCode 0.
//
// archUpdateAnalyticsData: records an analysis result on the machine's row;
// o_retCode 1 when the job has no such machine. Inputs: job id, documents,
// subclient, archive file, status, report kind, pseudo-client.
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kGetSql =
    "SELECT quadrelId, clientId, appType, backupSetId, appId, pseudoClientId, flags, vmName FROM archAnalyticsVM"
    " WHERE jobId = ?1 ORDER BY appId, pseudoClientId";
constexpr const char* kSetSql =
    "INSERT INTO archAnalyticsVM (quadrelId, clientId, appType, appId, backupSetId, jobId, vmName, pseudoClientId,"
    " flags) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT (jobId, appId, pseudoClientId) DO UPDATE SET"
    " quadrelId = ?1, clientId = ?2, appType = ?3, backupSetId = ?5, vmName = ?7, flags = ?9";
constexpr const char* kUpdateSql =
    "UPDATE archAnalyticsVM SET noDocs = ?2, archFileId = ?4, status = ?5, reportKind = ?6"
    " WHERE jobId = ?1 AND appId = ?3 AND pseudoClientId = ?7";

constexpr const char* kRowStart = "SELECT ";
constexpr const char* kRowSeparator = " UNION ALL ";
constexpr const char* kRowEnd = ", 1";

// Reads one row-list text from a position; each reader moves past what it read.
class RowListReader {
public:
    explicit RowListReader(const std::string& text) : m_text(text) {}

    bool atEnd() const { return m_at == m_text.size(); }
    bool literal(const char* expected) {
        const std::string e(expected);
        if (m_text.compare(m_at, e.size(), e) != 0) return false;
        m_at += e.size();
        return true;
    }
    std::optional<long long> number() {
        const size_t start = m_at;
        if (m_at < m_text.size() && m_text[m_at] == '-') ++m_at;
        const size_t digits = m_at;
        while (m_at < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_at]))) ++m_at;
        if (m_at == digits || m_at - digits > 19) return std::nullopt;
        return std::stoll(m_text.substr(start, m_at - start));
    }
    // A name between double quotes, a doubled quote standing for one.
    std::optional<std::string> quoted() {
        if (!literal("\"")) return std::nullopt;
        std::string name;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c != '"') {
                name += c;
            } else if (m_at < m_text.size() && m_text[m_at] == '"') {
                name += '"';
                ++m_at;
            } else {
                return name;
            }
        }
        return std::nullopt;
    }

private:
    const std::string& m_text;
    size_t m_at = 0;
};

// The nine values of one row (numbers, the name seventh), or nothing.
std::optional<DBRowValues> readRow(RowListReader& in) {
    DBRowValues row;
    if (!in.literal(kRowStart)) return std::nullopt;
    for (int i = 0; i < 9; ++i) {
        if (i > 0 && !in.literal(",")) return std::nullopt;
        if (i == 6) {
            auto name = in.quoted();
            if (!name) return std::nullopt;
            row.emplace_back(std::move(*name));
        } else {
            auto value = in.number();
            if (!value) return std::nullopt;
            row.emplace_back(*value);
        }
    }
    if (!in.literal(kRowEnd)) return std::nullopt;
    return row;
}

std::optional<std::vector<DBRowValues>> readRowList(const std::string& text) {
    std::vector<DBRowValues> rows;
    RowListReader in(text);
    while (!in.atEnd()) {
        if (!rows.empty() && !in.literal(kRowSeparator)) return std::nullopt;
        auto row = readRow(in);
        if (!row) return std::nullopt;
        rows.push_back(std::move(*row));
    }
    return rows;
}

int archGetAnalyticsDataBody(ProcCall& call) { return call.yieldQuery(kGetSql, {call.input(0)}); }

int archSetAnalyticsDataBody(ProcCall& call) {
    const auto rows = readRowList(call.textInput(0));
    if (!rows) {
        call.setError("the virtual-machine list is not a row list");
        return DB_BAD_CALL;
    }
    for (const DBRowValues& row : *rows)
        if (int rc = call.exec(kSetSql, row); rc != DB_OK) return rc;
    call.yield({DBValue(0LL)});
    return DB_OK;
}

int archUpdateAnalyticsDataBody(ProcCall& call) {
    if (int rc = call.exec(kUpdateSql, call.inputs()); rc != DB_OK) return rc;
    call.yield({DBValue(call.changes() > 0 ? 0LL : 1LL)});
    return DB_OK;
}

const ProcRegistrar get("archGetAnalyticsData", &archGetAnalyticsDataBody, {kGetSql});
const ProcRegistrar set("archSetAnalyticsData", &archSetAnalyticsDataBody, {kSetSql});
const ProcRegistrar update("archUpdateAnalyticsData", &archUpdateAnalyticsDataBody, {kUpdateSql});

}  // namespace
}  // namespace archmgr::catalog
