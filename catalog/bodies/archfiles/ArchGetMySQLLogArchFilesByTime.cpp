// Body of the procedure ArchGetMySQLLogArchFilesByTime: the log archive files
// of a list of MySQL subclients up to a time.
//
// Inputs: before time, include-aged, the subclient list as "<APPID>n</APPID>"
// elements one after another. Rows, subclient by subclient in list order and
// oldest first: errorCode 0, whereReturned 0 and a valid archive file of type
// 4 created at or before the time that has a valid copy (an aged copy, flag
// 0x100, only with include-aged above 0). A list that is not such elements of
// decimals yields the one error row (1, 1, then zeros and an empty name).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Db/Proc/ArchGetMySQLLogArchFilesByTime.h"
#include "catalog/values/ArchFileCopyFlags.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kBeforeTime, kIncludeAged, kAppIds };
constexpr long long kBadList = 1;
constexpr long long kWhereBadList = 1;
using archmgr::catalog::values::kAgedCopyFlag;

constexpr const char* kLogFilesSql =
    "SELECT 0, 0, AF.id, AF.name, AF.quadrelId, AF.archGroupId, AF.fileType, AF.cTime, AF.jobId, AF.appId,"
    " AF.backupLevel FROM archFile AF"
    " WHERE AF.appId = ? AND AF.cTime <= ? AND AF.fileType = 4 AND AF.isValid = 1 AND EXISTS (SELECT 1"
    " FROM archFileCopy AFC WHERE AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId AND AFC.isValid = 1"
    " AND (? > 0 OR (AFC.flags & ?) = 0))"
    " ORDER BY AF.cTime, AF.id";

// The ids of "<APPID>5</APPID><APPID>7</APPID>", or nothing when the text is
// anything else ("" is the empty list).
std::optional<std::vector<long long>> readAppIds(const std::string& text) {
    static const std::string kOpen = "<APPID>";
    static const std::string kClose = "</APPID>";
    std::vector<long long> ids;
    size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, kOpen.size(), kOpen) != 0) return std::nullopt;
        at += kOpen.size();
        const size_t end = text.find(kClose, at);
        if (end == std::string::npos || end == at || end - at > 10) return std::nullopt;
        long long id = 0;
        for (size_t i = at; i < end; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            id = id * 10 + (text[i] - '0');
        }
        ids.push_back(id);
        at = end + kClose.size();
    }
    return ids;
}

int archGetMySQLLogArchFilesByTimeBody(ProcCall& call) {
    const auto appIds = readAppIds(call.textInput(kAppIds));
    if (!appIds) {
        call.yield({kBadList, kWhereBadList, 0LL, std::string(), 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL});
        return DB_OK;
    }
    for (long long appId : *appIds) {
        std::vector<DBRowValues> rows;
        const int rc =
            call.query(kLogFilesSql, {appId, call.input(kBeforeTime), call.input(kIncludeAged), kAgedCopyFlag}, rows);
        if (rc != DB_OK) return rc;
        for (auto& row : rows) call.yield(std::move(row));
    }
    return DB_OK;
}

const ProcRegistrar registrar("ArchGetMySQLLogArchFilesByTime", &archGetMySQLLogArchFilesByTimeBody, {kLogFilesSql});

}  // namespace
}  // namespace archmgr::catalog
