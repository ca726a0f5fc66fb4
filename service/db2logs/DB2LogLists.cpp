// The log archive files of a DB2 client, instance and backup set between two
// times or holding a log number, in versions 60 and 80. Each reply lists the
// procedure's rows in reverse.
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "Db/Proc/archGetDB2LogByLogNumber.h"
#include "Db/Proc/archGetDB2LogByTime.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListQueryArgs.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/DB2QueryRecords.h"
#include "service/db2logs/DB2LogMsgs.h"

namespace {

constexpr const char* kByTimeTag = "AMHX::listDB2LogsByTime";
constexpr const char* kByNumberTag = "AMHX::listDB2LogsByLogNumber";

// The fields of the four requests, with the include-aged value settled once.
struct LogListRequest {
    const char* tag = kByTimeTag;
    bool byTime = true;
    long long jobId = 0;  // version 80: the log lines are the job's
    uint32_t quadrelId = 0;
    uint64_t clientId = 0;
    uint64_t instanceId = 0;
    uint64_t backupsetId = 0;
    uint64_t firstTime = 0;
    uint64_t lastTime = 0;
    uint64_t logNumber = 0;
    uint64_t copyPrecedence = 0;
    // Not null once common() has filled the record, as it goes to a %s in logFound and on to the
    // procedures or the search.
    const char* archiveName = "";
    int includeAged = 0;
};

// Settles one record from either request kind and either version. Version 80's handlers pass the
// inner fields and the job id; version 60's leave the job id at 0.
template <class Req>
LogListRequest common(const Req& req, long long jobId = 0) {
    LogListRequest list;
    list.quadrelId = req.quadrelId;
    list.clientId = req.clientId;
    list.instanceId = req.instanceId;
    list.backupsetId = req.backupsetId;
    list.copyPrecedence = req.copyPrecedence;
    list.archiveName = req.archiveName ? req.archiveName : "";
    // The request's own choice wins: with kAgedDataChoiceGiven set, kIncludeAgedData decides
    // between 1 and 0. Without it the second bit is ignored and getIncludeAgedDataOption()
    // supplies the value.
    list.includeAged = (req.flags & amhx::kAgedDataChoiceGiven) ? ((req.flags & amhx::kIncludeAgedData) ? 1 : 0)
                                                            : ArchiveManagerHX::getIncludeAgedDataOption();
    list.jobId = jobId;
    // The request kind is told at compile time by whether it has a logNumber. This must stay an if
    // constexpr, because the by-number requests have no firstTime or lastTime and the other branch
    // would not compile for them.
    if constexpr (requires { req.logNumber; }) {
        list.tag = kByNumberTag;
        list.byTime = false;
        list.logNumber = req.logNumber;
    } else {
        list.firstTime = req.firstTime;
        list.lastTime = req.lastTime;
    }
    return list;
}

// Both row types name their columns alike, so one template serves the two procedures. reserved is
// not assigned and keeps the 0 it was constructed with.
template <class Row>
DB2LogMsg60_t logWords(const Row& row) {
    DB2LogMsg60_t words;
    words.quadrelId = row.r_quadrelId;
    words.archGroupId = row.r_agroupId;
    words.archFileId = row.r_afileId;
    words.appId = row.r_appId;
    words.createTime = row.r_createTime;
    words.copyId = row.r_copyId;
    words.firstLogTime = row.r_firstLogTime;
    words.lastLogTime = row.r_lastLogTime;
    words.firstLogNumber = row.r_firstLogNumber;
    words.lastLogNumber = row.r_lastLogNumber;
    return words;
}

// replyRows picks between this overload and the next by the entry type of its reply, so a further
// entry type needs its own fillEntry.
template <class Row>
void fillEntry(DB2LogMsg60_t& entry, const Row& row) {
    entry = logWords(row);
}

template <class Row>
void fillEntry(DB2LogMsg80_t& entry, const Row& row) {
    // Only the pointer is stored, so the vector of rows must be neither changed nor destroyed
    // until sendRequestReply has returned.
    entry.archFileName = row.r_afileName;  // the row outlives the send
    entry.log = logWords(row);
}

void logFound(ArchiveManagerHX& hx, const LogListRequest& list, size_t count) {
    const auto n = static_cast<int>(count);
    const auto clientId = static_cast<unsigned long>(list.clientId);
    const auto instanceId = static_cast<unsigned long>(list.instanceId);
    const auto backupsetId = static_cast<unsigned long>(list.backupsetId);
    const auto copyPrecedence = static_cast<unsigned long>(list.copyPrecedence);
    if (list.byTime)
        hx.log().DebugJob(list.tag, list.jobId,
                          "Found [%d] archive files for quadrelId [%u] clientId [%lu] instanceId [%lu] backupsetId "
                          "[%lu] archiveName [%s] firstTime [%lu] lastTime [%lu] copyPrecedence [%lu] "
                          "includeAgedData [%d]",
                          n, list.quadrelId, clientId, instanceId, backupsetId, list.archiveName,
                          static_cast<unsigned long>(list.firstTime), static_cast<unsigned long>(list.lastTime),
                          copyPrecedence, list.includeAged);
    else
        hx.log().DebugJob(list.tag, list.jobId,
                          "Found [%d] archive files for quadrelId [%u] clientId [%lu] instanceId [%lu] backupsetId "
                          "[%lu] archiveName [%s] logNumber [%lu] copyPrecedence [%lu] includeAgedData [%d]",
                          n, list.quadrelId, clientId, instanceId, backupsetId, list.archiveName,
                          static_cast<unsigned long>(list.logNumber), copyPrecedence, list.includeAged);
}

// Sends the reply of a list whose rows were read with result rc (0 or a
// database error) and returns the handler's result.
template <class Resp, class Row>
int replyRows(ArchiveManagerHX& hx, const LogListRequest& list, int rc, const std::vector<Row>& rows) {
    using Entry = std::remove_pointer_t<decltype(Resp::entries)>;
    Resp reply;
    // The result is tested before the rows: a read that broke off midway can leave rows behind,
    // and these must not go out as a full list.
    if (rc != 0) {
        reply.status = amhx::kStatusFailed;
        hx.sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    // Finding nothing is a normal answer: the client gets kStatusNothingFound while the handler
    // itself returns 0.
    if (rows.empty()) {
        hx.log().DebugJob(list.tag, list.jobId, "No qualified archive file found");
        reply.status = amhx::kStatusNothingFound;
        hx.sendRequestReply(&reply, sizeof(reply));
        return 0;
    }
    logFound(hx, list, rows.size());
    // calloc runs no constructors; the entries are fit to send because the loop below assigns each
    // of them in full.
    auto* entries = static_cast<Entry*>(std::calloc(rows.size(), sizeof(Entry)));
    if (!entries) {
        hx.log().DebugJob(list.tag, list.jobId, ":%s:%d: Out of memory", __FILE__, __LINE__);
        reply.status = amhx::kStatusOutOfMemory;
        hx.sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusOutOfMemory;
    }
    // With 3 rows, entries[0] takes rows[2], entries[1] takes rows[1] and entries[2] takes
    // rows[0]. rows is not empty here, so size() - 1 cannot wrap.
    for (size_t i = 0; i < rows.size(); ++i) fillEntry(entries[i], rows[rows.size() - 1 - i]);
    reply.count = static_cast<uint32_t>(rows.size());
    reply.entries = entries;
    hx.sendRequestReply(&reply, sizeof(reply));
    std::free(entries);
    return 0;
}

// Reads every row of a log procedure: 0 (rows in the procedure's order) or the
// database's code, logged.
template <class Proc, class Row>
int readRows(ArchiveManagerHX& hx, const LogListRequest& list, Proc& proc, std::vector<Row>& rows) {
    proc.setIsolationType(amhx::kIsolationNoTran);
    int state = 0;
    int rc;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) rows.push_back(*proc.getDataPtr());
    // The loop ends on any code but DB_OK. DB_NO_DATA is the normal end, also when there was no
    // row at all; another code is logged and returned, with the rows read so far still in the
    // vector.
    if (rc == zk::db::DB_NO_DATA) return 0;
    hx.log().DebugJob(list.tag, list.jobId, "%s", proc.getErrorStr(rc));
    return rc;
}

// Runs archGetDB2LogByTime: as readRows, and no rows for ids that its 32-bit
// inputs cannot hold.
int logFilesByTime(ArchiveManagerHX& hx, const LogListRequest& list, std::vector<ArchGetDB2LogByTime_t>& rows) {
    const auto inputs = amhx::columns32(list.quadrelId, list.clientId, list.instanceId, list.backupsetId,
                                        list.firstTime, list.lastTime, list.copyPrecedence);
    // A clientId of 4294967296 needs 33 bits, so inputs is empty, 0 is returned with no rows, and
    // replyRows answers kStatusNothingFound instead of the procedure being asked about a truncated
    // id.
    if (!inputs) return 0;
    const auto& [quadrelId, clientId, instanceId, backupsetId, firstTime, lastTime, copyPrecedence] = *inputs;
    // The null transaction runs the procedure outside any. proc ends with this function, but
    // readRows copies each row into the caller's vector, so the rows outlive it.
    ArchGetDB2LogByTime proc(nullptr);
    proc.setValues(quadrelId, clientId, instanceId, backupsetId, list.archiveName, firstTime, lastTime,
                   copyPrecedence, list.includeAged);
    return readRows(hx, list, proc, rows);
}

// Runs archGetDB2LogByLogNumber: as logFilesByTime.
int logFilesByNumber(ArchiveManagerHX& hx, const LogListRequest& list,
                     std::vector<ArchGetDB2LogByLogNumber_t>& rows) {
    const auto inputs = amhx::columns32(list.quadrelId, list.clientId, list.instanceId, list.backupsetId,
                                        list.logNumber, list.copyPrecedence);
    if (!inputs) return 0;
    const auto& [quadrelId, clientId, instanceId, backupsetId, logNumber, copyPrecedence] = *inputs;
    ArchGetDB2LogByLogNumber proc(nullptr);
    proc.setValues(quadrelId, clientId, instanceId, backupsetId, list.archiveName, logNumber, copyPrecedence,
                   list.includeAged);
    return readRows(hx, list, proc, rows);
}

// Asks the in-process search by log number, with the include-aged value
// settled; the search logs its own failures.
int searchLogFilesByNumber(ArchiveManagerHX& hx, const LogListRequest& list, ListDB2LogsByLogNumberHXRet_t& ret) {
    ListDB2LogsByLogNumberHXArgs_t args;
    args.quadrelId = list.quadrelId;
    args.clientId = list.clientId;
    args.instanceId = list.instanceId;
    args.backupsetId = list.backupsetId;
    args.logNumber = list.logNumber;
    args.copyPrecedence = list.copyPrecedence;
    args.archiveName = list.archiveName;
    // The choice bit is set in either case, so the search is given an explicit yes or no, the same
    // value that logFound will report.
    args.flags = amhx::kAgedDataChoiceGiven | (list.includeAged ? amhx::kIncludeAgedData : 0);
    return hx.listDB2LogsByLogNumber(&args, &ret);
}

// Only the reply type separates the versions here: both read through the same procedure. rows
// stays alive until replyRows has sent the names that point into it.
template <class Resp>
int listByTime(ArchiveManagerHX& hx, const LogListRequest& list) {
    std::vector<ArchGetDB2LogByTime_t> rows;
    const int rc = logFilesByTime(hx, list, rows);
    return replyRows<Resp>(hx, list, rc, rows);
}

}  // namespace

int ArchiveManagerHX::listDB2LogsByTime(ZKA_ListDB2LogsByTime60Req_t* req) {
    return listByTime<ZKA_ListDB2LogsResp_t>(*this, common(*req));
}

int ArchiveManagerHX::listDB2LogsByTime(ZKA_ListDB2LogsByTime80Req_t* req) {
    return listByTime<ZKA_ListDB2Logs80Resp_t>(*this, common(req->fields, static_cast<long long>(req->jobId)));
}

// Version 60 runs the procedure directly, while version 80 goes through the in-process search;
// both end in replyRows, which reverses the rows and reports the status alike.
int ArchiveManagerHX::listDB2LogsByLogNumber(ZKA_ListDB2LogsByLogNumber60Req_t* req) {
    const LogListRequest list = common(*req);
    std::vector<ArchGetDB2LogByLogNumber_t> rows;
    const int rc = logFilesByNumber(*this, list, rows);
    return replyRows<ZKA_ListDB2LogsResp_t>(*this, list, rc, rows);
}

int ArchiveManagerHX::listDB2LogsByLogNumber(ZKA_ListDB2LogsByLogNumber80Req_t* req) {
    const LogListRequest list = common(req->fields, static_cast<long long>(req->jobId));
    // ret owns the rows whose names the reply points into, so it has to stay in scope until
    // replyRows returns.
    ListDB2LogsByLogNumberHXRet_t ret;
    const int rc = searchLogFilesByNumber(*this, list, ret);
    return replyRows<ZKA_ListDB2Logs80Resp_t>(*this, list, rc, ret.rows);
}
