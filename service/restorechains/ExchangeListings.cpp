// The Exchange listings: a database's newest full backup with the logs after
// it, and the archive files between two times, both answered oldest first.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListReply.h"
#include "service/restorechains/ChainReads.h"
#include "service/restorechains/RestoreChainMsgs.h"
#include "service/restorelookups/ArchFileByTimeRows.h"

using namespace amhx::restorechains;
using amhx::widened;

namespace {
constexpr const char* kTagFullAndLogs = "AMHX::listFullAndLogsForE2K";
constexpr const char* kTagByTime = "AMHX::listByTimeForE2K";
// The restore-chain listing replies under this code too, with the same ZKA_List37Resp_t. By-time
// entries also carry a backup level, so they need the separate code below.
constexpr uint64_t kListReply = 0x0D00006C;
constexpr uint64_t kByTimeReply = 0x0D000086;

// The procedure's name of the storage group that holds a database: the path up
// to and including its second backslash, then "\e2k.db" (that alone when the
// path has fewer than two backslashes).
std::string storageGroupName(const std::string& path) {
    // For srv\SG1\mail.edb the backslashes are at 3 and 7, so name takes the first 8 characters,
    // srv\SG1\, and the result is srv\SG1\\e2k.db, with two backslashes in a row.
    std::string name;
    const size_t first = path.find('\\');
    const size_t second = first == std::string::npos ? std::string::npos : path.find('\\', first + 1);
    if (second != std::string::npos) name = path.substr(0, second + 1);
    return name + "\\e2k.db";
}

// The kept rows, oldest first, and the listing's log line for them.
int sendExchangeList(ArchiveManagerHX& hx, const char* tag, bool failed, std::vector<ArchFileByTimeForE2K_t>& rows,
                     auto reply, uint64_t replyCode, auto fill) {
    // A failed fetch was already logged by readRows, so neither line is written for it; rows may
    // then still hold what was read before the failure.
    if (!failed && rows.empty()) hx.log().Debug(tag, "No qualified archive file found");
    if (!failed && !rows.empty()) hx.log().Debug(tag, "Total [%d] archive files found", static_cast<int>(rows.size()));
    std::reverse(rows.begin(), rows.end());
    // The last callback is empty because these entries hold only numbers and own no memory to
    // release.
    return amhx::sendListReply(hx, replyCode, &reply, sizeof(reply),
                               amhx::ListReplyFields{reply.count, reply.entries, reply.status}, failed, rows, fill,
                               [](auto&) {});
}
}  // namespace

// The procedure is asked for the whole storage group, not the one database, and afterDate stays 0,
// so the visitor below decides where the list ends.
int ArchiveManagerHX::listFullAndLogsForE2K(ZKA_ListFullAndLogsForE2K60Req_t* req) {
    const std::string database = textOrEmpty(req->archFileName);
    // query.name points into this string, which must therefore outlive the read.
    const std::string group = storageGroupName(database);
    ExchangeQuery query{.appId = req->appId,
                        .name = group.c_str(),
                        .beforeDate = req->beforeDate,
                        .copyPrecedence = req->copyPrecedence,
                        .includeAgedData = amhx::restorelookups::includeAgedDataOf(req->flags)};
    std::vector<ArchFileByTimeForE2K_t> rows;
    // The row is kept before the test, so the full that ends the walk is listed too. Given a log,
    // another database's full, a log and then this database's full, all four are kept. Without a
    // matching full the walk runs to the last row and still succeeds. The name comparison is
    // case-sensitive.
    const int rc = readExchangeRows(*this, kTagFullAndLogs, query, [&](const ArchFileByTimeForE2K_t& row) {
        rows.push_back(row);
        return !(row.r_backupLevel == kFullBackup && database == row.r_fileName);
    });
    return sendExchangeList(*this, kTagFullAndLogs, rc != 0, rows, ZKA_List37Resp_t{}, kListReply,
                            [](AfileList37Msg_t& entry, const ArchFileByTimeForE2K_t& row) {
                                // Fields are filled by position and all have one type, so a
                                // changed order would compile and swap ids silently.
                                entry = {widened(row.r_quadrelId), widened(row.r_agroupId), widened(row.r_afileId), 0,
                                         widened(row.r_createTime), widened(row.r_copyId)};
                            });
}

int ArchiveManagerHX::listByTimeForE2K(ZKA_ListByTimeForE2K60Req_t* req) {
    // Must run before query copies the dates. With afterDate 0 and beforeDate 500, the search runs
    // to the latest time, not to 500.
    openEndedDates(req->afterDate, req->beforeDate);
    const bool toNewestFull = req->afterDate == 0;
    ExchangeQuery query{.appId = req->appId,
                        .name = textOrEmpty(req->archFileName),
                        .afterDate = req->afterDate,
                        .beforeDate = req->beforeDate,
                        .copyPrecedence = req->copyPrecedence,
                        .includeAgedData = amhx::restorelookups::includeAgedDataOf(req->flags)};
    std::vector<ArchFileByTimeForE2K_t> rows;
    // With no earliest time the first full row of any name ends the list, itself included; with
    // one, fulls do not stop the walk and the dates alone bound it.
    const int rc = readExchangeRows(*this, kTagByTime, query, [&](const ArchFileByTimeForE2K_t& row) {
        rows.push_back(row);
        return !(toNewestFull && row.r_backupLevel == kFullBackup);
    });
    return sendExchangeList(*this, kTagByTime, rc != 0, rows, ZKA_ListForE2KResp_t{}, kByTimeReply,
                            [](AfileListForE2KMsg_t& entry, const ArchFileByTimeForE2K_t& row) {
                                entry = {widened(row.r_quadrelId), widened(row.r_agroupId), widened(row.r_afileId), 0,
                                         widened(row.r_createTime), widened(row.r_backupLevel),
                                         widened(row.r_copyId)};
                            });
}
