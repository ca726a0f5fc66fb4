// The backup information a cloud laptop client asks for once before its
// streams start (versions 90 and 110): the data path of its subclient's
// backup with the laptop as its own media agent, the default copy's dedup
// store and sub-stores, one entry per stream asked for, the data mover type,
// the subclient's index server, the central server's release and, with
// client-side dedup, the archive files the store already holds. One reply on
// every path; a media manager's failure goes out as its error code and text
// with status 0.
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Db/Proc/AppGetCloudLaptopIndexServer.h"
#include "Db/Proc/archDataMoverType.h"
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/MMMiscDB.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/base/ErrorTextSize.h"
#include "platform/db/DBResult.h"
#include "platform/install/ZkInstallManagerDBReader.h"
#include "platform/log/DebugLevels.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMHost.h"
#include "platform/mm/ZKMMDBIdxSIDBStoreInfo.h"
#include "service/datapath/CloudLaptopMsgs.h"
#include "service/datapath/CloudLaptopStreamInfo.h"
#include "service/datapath/PipelineReplyTexts.h"

using amhx::kStatusFailed;

namespace {

constexpr const char* kTag = "ArchiveManagerHX::getCloudLaptopBackupInfoReq";
constexpr const char* kSource = "amccMessages";
// Given both to the manager as its error code and to the client as the reply's status when
// StreamNum has no bit set.
constexpr int kErrorNoStream = 186;
constexpr int kEventOutOfMemory = 0x20000001;
constexpr uint64_t kJobTypeBackup = 4, kDataTypeData = 1;
constexpr int kAllocForBackup = 1;
constexpr unsigned long kCentralServer = 2, kReleaseArg2 = 1000, kReleaseArg3 = 0x3000000;
// Takes the place of a zero oldestArchFileId in storedArchFiles(), so the list call is not handed
// a zero from there.
constexpr uint32_t kNoOldestArchFile = 0x0FFFFFFF;
constexpr uint32_t kListOwnJobToo = 1;

// The pipeline core of each request version, with the laptop as its own media agent.
int runPipeline(ArchiveManagerHX& hx, ZKA_GetPipelineInfo90Req_t& req, ZKA_GetPipelineInfo90Resp_t& resp) {
    // Fills resp in place; the caller embeds it in its own reply. The version 90 core takes one
    // flag before the allocation argument and the version 110 core takes two, which is why each
    // version has its own overload here.
    return hx.getPipelineInfo(&req, resp, true, kAllocForBackup);
}
// Chosen at compile time by the PipelineReq type that the class template is given, so that type
// and the pipeline part of Resp must be of the same version.
int runPipeline(ArchiveManagerHX& hx, ZKA_GetPipelineInfo110Req_t& req, ZKA_GetPipelineInfo110Resp_t& resp) {
    return hx.getPipelineInfo(&req, resp, true, true, kAllocForBackup);
}

// A stream entry as it goes out: a text no step filled is the empty text.
ZKA_CloudLaptopBkpStreamInfo_t withEmptyTexts(const ZKA_CloudLaptopBkpStreamInfo_t& entry) {
    // One writable buffer shared by all entries, since the text fields are plain char pointers. It
    // is not heap memory and must not reach releaseEntry(), so it goes only into the copy to be
    // sent and never into m_streams.
    static char empty[] = "";
    // A shallow copy: texts that were filled still belong to the original entry. The copy must not
    // be released, and it must not be used after the original is.
    ZKA_CloudLaptopBkpStreamInfo_t sent = entry;
    for (char** text : {&sent.afileInfo.entry.name, &sent.afileInfo.entry.objName, &sent.afileInfo.entry.thirdText,
                        &sent.dsInfo.name, &sent.dsInfo.objName1, &sent.dsInfo.encKey, &sent.dsInfo.rsaPriKey,
                        &sent.dsInfo.reserved})
        if (!*text) *text = empty;
    return sent;
}

// Also runs on entries that streams() did not get to when it stopped early, so the three release
// calls have to accept an entry just as the vector's resize left it.
void releaseEntry(ZKA_CloudLaptopBkpStreamInfo_t& entry) {
    ArchiveManagerHX::freeAfileInfoListEl(&entry.afileInfo.entry);
    freeArchFileInfoDSTexts(entry.dsInfo);
    releaseEncKeyEntries(entry.key);
}

// One request of one version, served step by step; a step that returns false
// has left the outcome in m_result or m_mmError.
template <class Req, class Resp, class PipelineReq>
class BackupInfoRequest {
public:
    // Keeps references only, so the manager and the request record must outlive this object. It is
    // meant for a single serve(), because results and streams are not reset between calls.
    BackupInfoRequest(ArchiveManagerHX& hx, Req& req) : m_hx(hx), m_req(req) {}

    // Releases what the steps stored in m_resp and m_streams, whichever step ended the request.
    // The reply holds the same pointers, so this may run only after it has been sent; as a
    // destructor it also covers a serve() left by an exception.
    ~BackupInfoRequest() {
        amhx::datapath::releaseTexts(m_resp.pipeline);
        for (ZKA_CloudLaptopBkpStreamInfo_t& entry : m_streams) releaseEntry(entry);
        // The list must therefore come from the malloc family. When the listing step was not
        // reached or was skipped, a null pointer here is harmless, since free does nothing with
        // it.
        std::free(m_resp.storedArchFiles.archFileIds);
    }

    int serve() {
        // StreamNum is a mask of streams, not a count. Turning zero away here also protects
        // dataMoverType(), which takes the first element of m_streams and would have none.
        if (m_req.StreamNum == 0) {
            m_hx.setErrorCode(kErrorNoStream);
            log(":%s:%d: Failed to get CloudLaptopBackupInfo StreamNum[%lu].", kSource, __LINE__,
                static_cast<unsigned long>(m_req.StreamNum));
            m_result = kErrorNoStream;
        } else {
            using Step = bool (BackupInfoRequest::*)();
            // The order follows the data. The subclient row names the client checkPeer() compares
            // with, the job row names the policy, and the policy row names the copy that the
            // store, pipeline and stream steps use. The sub-stores need the store id, and each
            // stream entry receives the sub-store information. The data mover type needs the first
            // stream's archive file, and the stored files need both the pipeline's dedup flag and
            // the store. checkPeer() must stay ahead of pipeline() and streams(), so that a
            // refused peer gets neither.
            static constexpr Step kSteps[] = {
                &BackupInfoRequest::readSubclient,  &BackupInfoRequest::checkPeer,     &BackupInfoRequest::readJob,
                &BackupInfoRequest::readPolicy,     &BackupInfoRequest::readCopy,      &BackupInfoRequest::pipeline,
                &BackupInfoRequest::dedupStore,     &BackupInfoRequest::subStores,     &BackupInfoRequest::streams,
                &BackupInfoRequest::dataMoverType,  &BackupInfoRequest::indexServer,   &BackupInfoRequest::indexServerInfo,
                &BackupInfoRequest::releaseText,    &BackupInfoRequest::storedArchFiles};
            // The first false ends the work, but what earlier steps put into m_resp stays there
            // and goes out with the error.
            for (Step step : kSteps)
                if (!(this->*step)()) break;
        }
        return reply();
    }

private:
    long long jobId() const { return static_cast<long long>(m_req.jobId); }
    // The subclient, job and deployment once read: their rows' own ids.
    int appId() const { return m_subclient.id; }
    // Comes from the job row, so it has a meaning only after readJob(). The pipeline request is
    // the exception and passes on the request's own value.
    int quadrelId() const { return m_job.quadrelId; }
    // The default copy of the job's current policy, taken from the policy row and not from the
    // request. Steps that use it must come after readPolicy().
    int copyId() const { return m_policy.defaultCopy; }

    // A failed media-manager look-up: its error becomes the request's (a
    // failure that left no code still fails).
    bool lookupFailed(const MMS2BaseError& failed) {
        // reply() reports a media manager error only when its code is above zero. If the look-up
        // left 0, m_result is set so that the reply does not carry status 0 with no error at all.
        // If it left, say, 25, then errorCode 25 goes out and m_result stays 0.
        adoptError(failed);
        if (m_mmError.getErrorCode() <= 0) m_result = kStatusFailed;
        return false;
    }
    void adoptError(const MMS2BaseError& failed) {
        int code = 0;
        std::string text;
        failed.getErrCodeAndString(code, text);
        m_mmError.setErrorCode(code, text);
    }

    // A subclient id too wide for its column names no subclient.
    bool readSubclient() {
        MMMiscDB misc(m_mmLog);
        // When the id does not fit, the query is skipped and misc has no look-up error to give;
        // the failure then rests on the fallback in lookupFailed().
        const auto app = amhx::column32(m_req.appId);
        if (app && misc.getSubClientInfo(*app, m_subclient, nullptr) == 0) return true;
        log(":%s:%d: Failed to get Subclient Details for SubClientId [%u]. due to error %d", kSource, __LINE__,
            m_req.appId, misc.getErrorCode());
        return lookupFailed(misc);
    }

    // The streams write into the subclient's backup with keys of its own:
    // only the client that owns the subclient, naming itself, (or the other
    // host process) may ask for them.
    bool checkPeer() {
        using Access = ArchiveManagerHX::PeerAccess;
        // Filled by peerClientId() and compared only after that call answered Allowed, so the
        // order of the conditions below matters: otherwise the initial 0 would be compared with
        // the subclient's owner.
        int peerClient = 0;
        if (m_hx.requestFromHostProcess() ||
            (m_hx.peerClientId(peerClient) == Access::Allowed && peerClient == m_subclient.clientId &&
             m_hx.peerActsFor(m_req.clientName) == Access::Allowed))
            return true;
        log(":%s:%d: Refused: the peer does not act for client [%d] of SubClientId [%d].", kSource, __LINE__,
            m_subclient.clientId, appId());
        // A refusal leaves no media manager error, so it goes out as the plain failed status; the
        // log line is what tells it from a failed look-up.
        m_result = kStatusFailed;
        return false;
    }

    // A job or deployment id too wide for its column names no job: the
    // request ends here, before anything is written, never with the job of
    // the id's low half.
    bool readJob() {
        MMMiscDB misc(m_mmLog);
        // Both ids are narrowed together, so one that does not fit leaves no pair at all.
        // Otherwise slot 0 is the job and slot 1 the deployment, in the order they are passed.
        const auto ids = amhx::columns32(m_req.jobId, m_req.quadrelId);
        if (ids && misc.getBkpJobInfo((*ids)[0], (*ids)[1], m_job, nullptr) == 0) return true;
        log(":%s:%d: Failed to get Job Details for JobId[%lld]. due to error %d", kSource, __LINE__, jobId(),
            misc.getErrorCode());
        return lookupFailed(misc);
    }

    // Goes by the policy that the job row holds as current. The row read here is what gives
    // copyId() its value for all later steps.
    bool readPolicy() {
        MMMiscDB misc(m_mmLog);
        if (misc.getSPInfo(m_job.currentPolicy, m_policy, nullptr) == 0) return true;
        log(":%s:%d: Failed to get Storage Policy Details for PolicyId [%d]. due to error %d", kSource, __LINE__,
            m_job.currentPolicy, misc.getErrorCode());
        return lookupFailed(misc);
    }

    // Only the success of this look-up matters: the row is dropped on return. It ends the request
    // before the pipeline step when the default copy cannot be read.
    bool readCopy() {
        MMMiscDB misc(m_mmLog);
        ArchGroupCopy_t copy;
        if (misc.getSPCopyInfo(copyId(), copy, nullptr) == 0) return true;
        log(":%s:%d: Failed to get Storage Policy Details for PolicyId [%d] CopyId[%d]. due to error %d", kSource,
            __LINE__, m_policy.id, copyId(), misc.getErrorCode());
        return lookupFailed(misc);
    }

    // Builds an ordinary pipeline request of the matching version for a backup. Policy,
    // application type and backup level come from the rows read before, while job, subclient,
    // deployment, client name and pass-phrase come from the request.
    bool pipeline() {
        PipelineReq p;
        p.quadrelId = m_req.quadrelId;
        p.archGroupId = static_cast<uint64_t>(m_job.currentPolicy);
        p.copyId = static_cast<uint64_t>(copyId());
        p.jobId = m_req.jobId;
        p.jobType = kJobTypeBackup;
        p.appId = m_req.appId;
        p.appType = static_cast<uint64_t>(m_subclient.appTypeId);
        p.dataType = kDataTypeData;
        p.backupLevel = static_cast<uint64_t>(m_job.bkpLevel);
        p.clientName = m_req.clientName;
        p.wrappedPassPhrase = m_req.wrappedPassPhrase;
        m_result = runPipeline(m_hx, p, m_resp.pipeline);
        // The core can fail in two ways, and both end the steps. If it returns 0 but leaves a
        // status in its reply, the outer status is still taken from m_result, and the cause is
        // found in the embedded pipeline part.
        return m_result == 0 && m_resp.pipeline.status == 0;
    }

    // Finds the store by the default copy and the subclient. The store id it leaves in m_resp is
    // the input of subStores() and, later, of storedArchFiles().
    bool dedupStore() {
        ZKMMDBIdxSIDBStoreInfo stores;
        m_result = stores.getSIDBStoreInfo(m_resp.store, 0, 0, copyId(), 0, appId());
        return m_result == 0 || storeFailed(stores);
    }

    bool subStores() {
        MMGetSIDBSubStoreListReq request;
        request.SIDBStoreId = m_resp.store.storeInfo.SIDBStoreId;
        request.quadrelId = quadrelId();
        m_resp.subStores = MMGetSIDBSubStoreListResp{};
        ZKMMDBIdxSIDBStoreInfo stores;
        m_result = stores.getSIDBSubStoreList(request, m_resp.subStores);
        return m_result == 0 || storeFailed(stores);
    }

    // Unlike lookupFailed(), this needs no fallback: both callers come here with a nonzero
    // m_result, which becomes the status if the adopted error has no code above zero.
    bool storeFailed(const MMS2BaseError& failed) {
        adoptError(failed);
        log(":%s:%d: Failed to get SIDB Store Details for PolicyId [%d] CopyId[%d]. due to error %d, DB error [%d]",
            kSource, __LINE__, m_policy.id, copyId(), failed.getErrorCode(), failed.getDBError());
        return false;
    }

    bool streams() {
        // One entry for each set bit. With StreamNum 11, binary 1011, there are three entries, for
        // streams 1, 2 and 4. The vector gets its full size once, because m_resp.streams points
        // into it and a later growth would leave that pointer dangling.
        m_streams.resize(static_cast<size_t>(std::popcount(m_req.StreamNum)));
        m_resp.streamCount = static_cast<uint32_t>(m_streams.size());
        m_resp.streams = m_streams.data();
        size_t next = 0;
        // Bit 0 is stream 1 and bit 63 is stream 64. Entries are packed without gaps, so an
        // entry's index is not its stream number: with the mask 1011, entry 2 belongs to stream 4.
        // The count of set bits keeps next within the vector.
        for (int bit = 0; bit < 64; ++bit) {
            if (!(m_req.StreamNum & (uint64_t{1} << bit))) continue;
            ZKA_CloudLaptopBkpStreamInfo_t& entry = m_streams[next++];
            m_result = amhx::datapath::cloudLaptopBackupStreamInfo(m_hx, m_req, m_subclient, m_job, m_policy, bit + 1,
                                                                   entry, m_mmError);
            // Stopping here leaves later entries unfilled while streamCount still counts them all;
            // reply() sends them with empty texts.
            if (m_result != 0) return false;
            // Set after the call, so the sub-store answer replaces whatever the call may have put
            // there. Every stream gets the same store information.
            entry.reservation.storeInfo = m_resp.subStores.storeInfo;
        }
        return true;
    }

    // An archive file id too wide for its column names no file: no type.
    bool dataMoverType() {
        // The first stream's archive file stands for the whole request: one data mover type is
        // returned however many streams were asked for.
        const uint64_t archFileId = m_streams.front().archFile.head.archFileId;
        const auto file = amhx::column32(archFileId);
        ArchDataMoverType proc(nullptr);
        proc.setIsolationType(amhx::kIsolationNoTran);
        if (file) proc.setValues(*file, quadrelId(), copyId(), 0);
        // An id that does not fit is treated as a fetch without a row, so it takes the same
        // failure path and the procedure is not run with unset inputs.
        const int rc = file ? getOneRow(proc, false, -1, 0) : zk::db::DB_NO_DATA;
        if (rc != zk::db::DB_OK) {
            m_result = kStatusFailed;
            log("Failed to retrieve datamover type from archFileId [%lu] quadrelId [%d] archCopyId [%d]: %s",
                static_cast<unsigned long>(archFileId), quadrelId(), copyId(), proc.getErrorStr(rc));
            return false;
        }
        const ArchDataMoverType_t& row = *proc.getDataPtr();
        // A row can arrive and still carry an error of its own. That goes into m_mmError while
        // m_result stays 0, so a code above zero reaches the client as errorCode and not as
        // status.
        if (row.o_MMErrorCode != 0) {
            m_mmError.setErrorCode(row.o_MMErrorCode);
            log("Failed to retrieve datamover type from archFileId [%lu] quadrelId [%d] archCopyId [%d]: MMError [%d]",
                static_cast<unsigned long>(archFileId), quadrelId(), copyId(), row.o_MMErrorCode);
            return false;
        }
        m_resp.dataMover.drivePoolType = static_cast<uint32_t>(row.o_DrivePoolType);
        m_resp.dataMover.dataMoverType = static_cast<uint32_t>(row.o_DataMoverType);
        return true;
    }

    bool indexServer() {
        AppGetCloudLaptopIndexServer proc(nullptr);
        proc.setIsolationType(amhx::kIsolationNoTran);
        proc.setValues(appId());
        const int rc = getOneRow(proc, false, -1, 0);
        if (rc != zk::db::DB_OK) {
            m_result = kStatusFailed;
            log("Failed to retrieve media agent/Index Server information for SubClient[%d]: %s", appId(),
                proc.getErrorStr(rc));
            return false;
        }
        m_indexServerId = proc.getDataPtr()->o_idxSrvrClId;
        // Copied into a member because proc ends with this step, while reply() needs the name
        // later.
        m_indexServerName = proc.getDataPtr()->o_idxSrvrMangledName;
        return true;
    }

    bool indexServerInfo() {
        MMHostDB hosts(m_mmLog);
        MMGetMediaAgentInfo_t agent;
        // Looks the agent up by id, with no name given. Only -1 counts as failure; with any other
        // result the agent record is used.
        if (hosts.getMediaAgentInfo(nullptr, m_indexServerId, agent, nullptr) == -1) {
            adoptError(hosts);
            log(":%s:%d: Failed to get Media Agent Details for MediaAgentId [%d]. due to error %d, DB error [%d]",
                kSource, __LINE__, m_indexServerId, hosts.getErrorCode(), hosts.getDBError());
            return false;
        }
        MMGetMedAgentInfoResp& info = m_resp.indexServerInfo;
        info.field5 = agent.field6;
        info.hostClientId = agent.hostClientId;
        // An agent without access paths is no failure: the index cache fields stay as they were
        // and the later steps still run.
        if (agent.numIdxAccessPaths >= 1) {
            info.indexCache.field1 = agent.field13;
            // The field numbers of the two records do not correspond: 13 goes to 1, 11 to 2, 12 to
            // 3 and 10 to 4. Pairing them by number would mix up the values.
            copyText(info.indexCache.field2, agent.field11);
            copyText(info.indexCache.field3, agent.field12);
            copyText(info.indexCache.field4, agent.field10);
            m_mmLog.DebugLvl("MA_INFO ", kDebugDetail,
                             "[%d] Access Paths returned for the media Agent with Host ClientID: [%d].",
                             agent.numIdxAccessPaths, agent.hostClientId);
        } else {
            m_mmLog.DebugLvl("MOUNT   ", kDebugDetail,
                             "There are no indexAccessPaths for Host Client Id [%d]. This is normal ONLY if this is "
                             "the first media agent start",
                             agent.hostClientId);
        }
        return true;
    }

    // A release text that cannot be read leaves the text empty; the steps after it still run.
    bool releaseText() {
        if (ZkInstallManagerDBReader().GetHXReleaseVersion(kCentralServer, kReleaseArg2, kReleaseArg3, m_release) != 0)
            log(":%s:%d: Failed to read the release of the central server; it goes out empty.", kSource, __LINE__);
        return true;
    }

    bool storedArchFiles() {
        // Without client-side dedup the list is left as it was and the step counts as done. The
        // flag is set by pipeline(), so this step cannot move ahead of it.
        if (m_resp.pipeline.isClientSideDedupEnabled == 0) return true;
        ZKA_ListAfileIdByAppIdReq_t list;
        list.jobId = static_cast<uint32_t>(m_job.jobId);
        list.appId = m_req.appId;
        list.copyId = static_cast<uint32_t>(copyId());
        list.SIDBStoreId = static_cast<uint32_t>(m_resp.store.storeInfo.SIDBStoreId);
        // A zero in the request becomes 0x0FFFFFFF, while a given id such as 5000 is passed on
        // unchanged.
        list.oldestArchFileId = m_req.oldestArchFileId != 0 ? m_req.oldestArchFileId : kNoOldestArchFile;
        list.flags = kListOwnJobToo;
        m_result = m_hx.listAfileIdByAppId(&list, m_resp.storedArchFiles);
        if (m_result != 0)
            log(":%s:%d: Failed to get archive file list for subclient [%d], copyId [%d], SIDBStoreId[%d] Error [%d]",
                kSource, __LINE__, appId(), copyId(), m_resp.store.storeInfo.SIDBStoreId, m_result);
        return m_result == 0;
    }

    int reply() {
        // A media manager error takes precedence: once its code is above zero, m_result is not
        // written to the status even if it is nonzero, as after a failed store look-up.
        if (m_mmError.getErrorCode() > 0) {
            m_resp.errorCode = static_cast<uint32_t>(m_mmError.getErrorCode());
            char text[kErrorTextSize] = "";
            m_mmError.getLastError(text, sizeof text);
            m_errorText = text;
        } else {
            // Widened with its sign, so a result of -1 goes out as 0xFFFFFFFFFFFFFFFF.
            m_resp.status = static_cast<uint64_t>(static_cast<int64_t>(m_result));
        }
        // The reply is a copy, so that the placeholders for empty texts never enter m_resp, whose
        // pointers the destructor releases.
        Resp sent = m_resp;
        sent.errorText = m_errorText.c_str();
        sent.indexServer.mediaAgent = m_indexServerName.c_str();
        sent.releaseText = m_release.c_str();
        sent.pipeline = amhx::datapath::withEmptyTexts(m_resp.pipeline);
        std::vector<ZKA_CloudLaptopBkpStreamInfo_t> sentStreams;
        // The pointer to these entries is taken only after the last one is added, when the vector
        // no longer moves. It is null when the request ended before streams() made any.
        sentStreams.reserve(m_streams.size());
        for (const ZKA_CloudLaptopBkpStreamInfo_t& entry : m_streams) sentStreams.push_back(withEmptyTexts(entry));
        sent.streams = sentStreams.empty() ? nullptr : sentStreams.data();
        // The record and its stream entries are locals and its texts belong to this object, so the
        // call must have finished with all of them when it returns.
        m_hx.sendRequestReply(&sent, sizeof sent);
        // This can be 0 for a request that was answered with an errorCode, so the return value
        // alone does not tell the caller that the request succeeded.
        return m_result;
    }

    template <size_t N>
    static void copyText(char (&into)[N], const char* text) {
        // Cuts a text that is too long and still ends it with a zero: "abcdef" into a char[4]
        // becomes "abc". Passing the text as an argument keeps a percent sign in it from being
        // read as a format. The text must not be null.
        std::snprintf(into, N, "%s", text);
    }
    template <class... Args>
    void log(const char* format, Args... args) {
        // Uses the job id of the request, so that lines written before readJob() carry it too.
        m_hx.log().DebugJob(kTag, jobId(), format, args...);
    }

    ArchiveManagerHX& m_hx;
    Req& m_req;
    // Gathers the steps' results and owns the texts and lists they allocate. It is not sent
    // itself; reply() sends a copy.
    Resp m_resp;
    MMDebug m_mmLog;
    // Takes precedence over m_result in reply() once its code is above zero. A failing step
    // therefore sets one or both, depending on what the failure left behind.
    MMS2BaseError m_mmError;
    int m_result = 0;
    APP_Application_t m_subclient;
    JMBkpJobInfo_t m_job;
    ArchGroup_t m_policy;
    // Owns the entries; m_resp.streams points into it, so its size must not change after
    // streams().
    std::vector<ZKA_CloudLaptopBkpStreamInfo_t> m_streams;
    int m_indexServerId = 0;
    std::string m_indexServerName;
    std::string m_release;
    // A member, not a local of the branch that fills it, because the reply points at its
    // characters until it is sent.
    std::string m_errorText;
};

// Out of memory: the operator hears of it and no reply goes out.
template <class Request>
int serveOrReportMemory(Request& request) {
    // Only serve() is covered: the request object is built by the caller before the try and
    // destroyed there afterwards, so texts gathered before memory ran out are still released.
    // Other exceptions pass through.
    try {
        return request.serve();
    } catch (const std::bad_alloc&) {
        EvEvent event;
        event.CriticalEvent(kEventOutOfMemory, 0, 0);
        return -1;
    }
}

}  // namespace

// req is dereferenced at once and must not be null. The three record types given to the template
// must be of one version; the pipeline type decides which core runs.
int ArchiveManagerHX::getCloudLaptopBackupInfoReq(ZKA_GetCloudLaptopBackupInfoReq_t* req) {
    BackupInfoRequest<ZKA_GetCloudLaptopBackupInfoReq_t, ZKA_GetCloudLaptopBackupInfoResp_t, ZKA_GetPipelineInfo90Req_t>
        request(*this, *req);
    return serveOrReportMemory(request);
}

// Same course as above with the version 110 records, including the version 110 pipeline core. A
// step changed in the template changes both versions, so it may use only fields that both sets of
// records have.
int ArchiveManagerHX::getCloudLaptopBackupInfoReq(ZKA_GetCloudLaptopBackupInfo110Req_t* req) {
    BackupInfoRequest<ZKA_GetCloudLaptopBackupInfo110Req_t, ZKA_GetCloudLaptopBackupInfo110Resp_t,
                      ZKA_GetPipelineInfo110Req_t>
        request(*this, *req);
    return serveOrReportMemory(request);
}
