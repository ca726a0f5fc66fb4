// The analytics exchange: the virtual machines of a job (0x0D0001B5), storing
// the machines the client hands in (0x0D0001B7) and an archive file's
// analysis result (0x0D0001B9).
#include <cstdio>
#include <string>
#include <vector>

#include "Db/Proc/archGetAnalyticsData.h"
#include "Db/Proc/archSetAnalyticsData.h"
#include "Db/Proc/archUpdateAnalyticsData.h"
#include "catalog/access/Bits32.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RowVisit.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "service/snapchecks/AnalyticsMsgs.h"

namespace {
constexpr const char* kGetTag = "ArchiveManagerHX::getAnalyticsDataInfo";
constexpr const char* kSetTag = "ArchiveManagerHX::setAnalyticsVMInfo";
constexpr const char* kStatusTag = "ArchiveManagerHX::updateAnalyticsStatus";

struct VmEntry {
    ZKNewAnalyticsDataSet_t fields;  // name left null here
    std::string vmName;
};

// The name goes between double quotes; a quote inside it is written twice so
// that the text still reads back as the name.
std::string quotedName(const char* name) {
    std::string quoted = "\"";
    for (const char* c = name ? name : ""; *c; ++c) quoted += *c == '"' ? std::string("\"\"") : std::string(1, *c);
    return quoted + "\"";
}

// The machines as the rows the catalogue stores. The message carries each id
// in 32 bits, which always fit its column (from 2^31 up as the negative number
// the column holds).
std::string rowListText(const ZKNewAnalyticsDataResp_t& list) {
    std::string text;
    for (uint32_t i = 0; i < list.count; ++i) {
        const ZKNewAnalyticsDataSet_t& e = list.entries[i];
        const auto [quadrelId, clientId, appType, appId, backupSetId, pseudoClientId] =
            *amhx::columns32(e.quadrelId, e.clientId, e.appType, e.appId, e.backupSetId, e.pseudoClientId);
        if (!text.empty()) text += " UNION ALL ";
        char numbers[160];
        std::snprintf(numbers, sizeof(numbers), "SELECT %d,%d,%d,%d,%d,%lld,", quadrelId, clientId, appType, appId,
                      backupSetId, static_cast<long long>(e.jobId));
        char tail[64];
        std::snprintf(tail, sizeof(tail), ",%d,%d, %d", pseudoClientId, amhx::bits32(e.flags), 1);
        text += numbers + quotedName(e.vmName) + tail;
    }
    return text;
}

// The answer of a call that fetches one row with o_retCode: 0 for a fetched
// row, the fetch's result (logged) when no row came.
template <class Family>
int64_t fetchStatus(ArchiveManagerHX& hx, Family& call, const char* tag, const char* line, long long jobId) {
    const int rc = getOneRow(call, false, -1, 0);
    if (rc == zk::db::DB_OK) return 0;
    hx.log().DebugJob(tag, jobId, "%s. Error [%d:%s]", line, rc, call.getErrorStr(rc));
    return rc;
}
}  // namespace

unsigned int ArchiveManagerHX::getAnalyticsDataInfo(ZKNewAnalyticsDataReq_t* req) {
    const auto jobId = static_cast<long long>(req->jobId);
    ArchGetAnalyticsData machines(nullptr);
    machines.setValues(jobId);
    std::vector<VmEntry> collected;
    const int rc = amhx::visitRows(machines, [&collected](const ArchGetAnalyticsData_t& row) {
        VmEntry entry;
        entry.fields = {static_cast<uint32_t>(row.o_quadrelId),  static_cast<uint32_t>(row.o_clientId),
                        static_cast<uint32_t>(row.o_appType),    static_cast<uint32_t>(row.o_backupSetId),
                        static_cast<uint32_t>(row.o_appId),      static_cast<uint32_t>(row.o_pseudoClientId)};
        entry.vmName = row.o_vmName;
        collected.push_back(std::move(entry));
        return true;
    });
    if (rc != zk::db::DB_NO_DATA)
        log().DebugJob(kGetTag, jobId, "Error retrieving analytics data. Error [%d:%s]", rc, machines.getErrorStr(rc));
    std::vector<ZKNewAnalyticsDataSet_t> entries;
    for (VmEntry& e : collected) {
        entries.push_back(e.fields);
        entries.back().vmName = e.vmName.empty() ? nullptr : e.vmName.data();
        if (diagnosticLogging > 0)
            log().DebugJob(kGetTag, jobId, "quadrelId [%u] clientId [%u] appId [%u] appType[%u], vmName[%s]",
                           e.fields.quadrelId, e.fields.clientId, e.fields.appId, e.fields.appType, e.vmName.c_str());
    }
    ZKNewAnalyticsDataResp_t reply;
    reply.count = static_cast<uint32_t>(entries.size());
    reply.entries = entries.empty() ? nullptr : entries.data();
    const int sent = sendRequestReply(&reply, sizeof(reply));
    if (sent != 1) log().Debug(kGetTag, "Error sending response ZKA_GET_ANALYTICS_DATA_RESP - error [%d]", sent);
    return static_cast<unsigned int>(sent);
}

unsigned int ArchiveManagerHX::setAnalyticsVMInfo(ZKNewAnalyticsDataResp_t* req) {
    const long long jobId = req->count > 0 ? static_cast<long long>(req->entries[0].jobId) : 0;
    ZKNewAnalyticsDataStatus_t reply;
    const std::string text = rowListText(*req);
    log().DebugJobLvl(kSetTag, kDebugNotable, jobId, " query Str [%s]. ", text.c_str());
    ArchSetAnalyticsData store(nullptr);
    store.setValues(text.c_str());
    reply.status = fetchStatus(*this, store, kSetTag, "Error setting analytics vms information", jobId);
    const int sent = sendRequestReply(&reply, sizeof(reply));
    if (sent != 1) log().Debug(kSetTag, "Error sending response ZKA_SET_ANALYTICS_DATA_RESP - error [%d]", sent);
    return static_cast<unsigned int>(sent);
}

unsigned int ArchiveManagerHX::updateAnalyticsStatus(ZKNewAnalyticsReportStatus_t* req) {
    const auto jobId = static_cast<long long>(req->jobId);
    log().DebugJob(kStatusTag, jobId,
                   "input params: jobId [%lu], noDocs [%lu], appId [%lu], archFileId[%lu], status [%d], "
                   "pseudoClientId[%lu]",
                   static_cast<unsigned long>(req->jobId), static_cast<unsigned long>(req->noDocs),
                   static_cast<unsigned long>(req->appId), static_cast<unsigned long>(req->archFileId), req->status,
                   static_cast<unsigned long>(req->pseudoClientId));
    ZKNewAnalyticsDataStatus_t reply;
    // A subclient, archive file or pseudo-client too wide for its column names
    // no machine and is never stored cut: nothing is written and the answer is
    // that of a machine the job does not hold. Only the low 32 bits of the
    // report kind's word count.
    const auto ids = amhx::columns32(req->appId, req->archFileId, req->pseudoClientId);
    if (!ids) {
        log().DebugJob(kStatusTag, jobId, "Error updating analytics status: an id does not fit its column");
    } else {
        const auto [appId, archFileId, pseudoClientId] = *ids;
        ArchUpdateAnalyticsData update(nullptr);
        update.setValues(jobId, static_cast<long long>(req->noDocs), appId, archFileId, req->status,
                         amhx::bits32(req->reportKind), pseudoClientId);
        reply.status = fetchStatus(*this, update, kStatusTag, "Error updating analytics status", jobId);
        // A row that reports a failure is logged; the answer stays 0.
        if (reply.status == 0 && update.getDataPtr()->o_retCode != 0)
            log().DebugJob(kStatusTag, jobId, "Error updating analytics status. Error [%d:%s]", 0,
                           update.getErrorStr(0));
    }
    const int sent = sendRequestReply(&reply, sizeof(reply));
    if (sent != 1) log().Debug(kStatusTag, "Error sending response ZKA_ANALYTICS_DATA_STATUS_RESP - error [%d]", sent);
    return static_cast<unsigned int>(sent);
}
