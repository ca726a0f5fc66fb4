// The mount paths that serve one of the asking client's subclients. The
// client is the one the session vouches for; a peer that cannot be named is
// refused rather than asked about as client 0.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Db/Proc/ArchGetSubclientMountpathList.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RowVisit.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListReply.h"
#include "frame/records/Status.h"
#include "platform/base/COxString.h"
#include "platform/clients/ZKClient.h"
#include "platform/db/DBResult.h"
#include "platform/net/ZkSessionSend.h"
#include "service/datapath/MountPathMsgs.h"

namespace {

// Names the asking client from its session, reads the procedure's rows into a vector of copies,
// and turns them into the reply's C entries once the whole list has been read. Each step ends the
// request with its own status reply if it fails, so rows gathered before a failure never reach the
// peer. An empty list with status 0 is answered before sendMountPaths, which expects at least one
// row. The entries stay allocated until the send is over.
constexpr const char* kTag = "AMHX::getSubclientMountpathList";
constexpr uint64_t kStatusNoMountPath = 96;
constexpr int kRetValNoMountPath = 1;

// Holds its own copies of the texts, because the procedure's row buffer is reused by the fetch
// loop and gone once readMountPaths returns.
struct MountPathRow {
    std::string path;
    std::string mangledName;
    uint64_t mountPathId;
    uint64_t fullTimeStamp;
    uint64_t mediaAgentId;
};

using amhx::widened;

// Packs the three switches into one procedure input, one bit each: the first and third set, with
// the second clear, give 1 | 4 = 5.
int optionBits(const ZKA_GetSubclientMountpathListReq_t& req) {
    return (req.firstSwitch ? 1 : 0) | (req.secondSwitch ? 2 : 0) | (req.thirdSwitch ? 4 : 0);
}

// Frees the two texts of each entry before the array that holds their pointers; count must be the
// number of entries allocated.
void freeEntries(MountpathInfoMsg_t* entries, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        std::free(entries[i].MountPath);
        std::free(entries[i].MangledMediaAgentName);
    }
    std::free(entries);
}

// The mount paths of the request's subclient for the client: the reply's
// status, 0 with the rows read. A list cut short by a failed read is no list.
uint64_t readMountPaths(ArchiveManagerHX& hx, const ZKA_GetSubclientMountpathListReq_t& req, unsigned long clientId,
                        std::vector<MountPathRow>& rows) {
    // A subclient or client id too wide for its input names none (-1).
    const int appId = amhx::column32(req.appId).value_or(-1);
    const int client = amhx::column32(clientId).value_or(-1);
    // For example, 0x100000005 is passed as 5. Unlike the two ids above, a wide value is cut
    // rather than replaced by -1.
    const auto value32 = static_cast<int>(static_cast<uint32_t>(req.value));  // the request's value, its low 32 bits
    ArchGetSubclientMountpathList proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues(appId, optionBits(req), value32, client);
    int retVal = 0, state = 0, rc = 0;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) {
        const ArchGetSubclientMountpathList_t& row = *proc.getDataPtr();
        // The procedure's result comes as a column of its rows, and the last row's value is the
        // one judged after the loop. With no rows it stays 0, which gives status 0 and an empty
        // list.
        retVal = row.retVal;
        rows.push_back({row.Path, row.MangledMediaAgentName, widened(row.MountPathId), widened(row.FullTimeStamp),
                        widened(row.MediaAgentId)});
    }
    // Tested before retVal, because after a broken fetch retVal merely reflects the rows that
    // happened to arrive.
    if (rc != zk::db::DB_NO_DATA) {
        hx.log().Debug(kTag, "ArchGetSubclientMountpathList failed for SubClient [%lu]: %s",
                       static_cast<unsigned long>(req.appId), proc.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    if (retVal == kRetValNoMountPath) {
        hx.log().Debug(kTag, "There are no Mount paths are available. ");
        return kStatusNoMountPath;
    }
    if (retVal != 0) {
        hx.log().Debug(kTag, "ArchGetSubclientMountpathList returned error code [%d] ", retVal);
        return amhx::kStatusFailed;
    }
    return 0;
}

// Replies with the rows as the list's entries, which the reply owns until sent.
int sendMountPaths(ArchiveManagerHX& hx, const ZKA_GetSubclientMountpathListReq_t& req,
                   const std::vector<MountPathRow>& rows) {
    ZKA_GetSubclientMountpathListResp_t reply;
    // rows must not be empty: calloc of zero elements may return null, which would be answered as
    // out of memory.
    auto* entries = static_cast<MountpathInfoMsg_t*>(std::calloc(rows.size(), sizeof(MountpathInfoMsg_t)));
    if (!entries) {
        hx.log().Debug(kTag, ":%s:%d: Out of memory", "amccMessages", __LINE__);
        reply.status = amhx::kStatusOutOfMemory;
        hx.sendRequestReply(&reply, sizeof(reply));
        return static_cast<int>(reply.status);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const MountPathRow& row = rows[i];
        entries[i] = {row.mountPathId, amhx::replyText(row.path.c_str()), row.fullTimeStamp, row.mediaAgentId,
                      amhx::replyText(row.mangledName.c_str())};
        if (ArchiveManagerHX::diagnosticLogging > 0)
            hx.log().Debug(kTag, " MountPath [%s] MountPathId [%lu] MediaAgentId [%lu] MangledMediaAgentName [%s]",
                           row.path.c_str(), static_cast<unsigned long>(row.mountPathId),
                           static_cast<unsigned long>(row.mediaAgentId), row.mangledName.c_str());
    }
    reply.count = static_cast<uint32_t>(rows.size());
    reply.mountPaths = entries;
    if (ArchiveManagerHX::diagnosticLogging > 0)
        hx.log().Debug(kTag, "Got the list of MountPaths  for input SubClient [%lu]",
                       static_cast<unsigned long>(req.appId));
    hx.sendRequestReply(&reply, sizeof(reply));
    // Has to follow the send, as reply.mountPaths points at these entries.
    freeEntries(entries, reply.count);
    return 0;
}

}  // namespace

// Sets clientId through the session's peer name: the name is looked up first, then turned into an
// id. It returns 0 only with a nonzero clientId; callers must not use clientId after any other
// result.
int ArchiveManagerHX::askingClientId(unsigned long& clientId) {
    COxString peer;
    // The order matters: a null session is caught before it is used, and the name is examined only
    // after the session reported success, which is 1 here.
    if (!m_session || m_session->getRemoteClientInfo(peer) != 1 || !*peer.c_str()) {
        log().Debug(kTag, "Failed to fetch remote client information from network layer. ");
        return amhx::kStatusFailed;
    }
    // This look-up reports success as 0, unlike the session's 1. An id of 0 is refused even when
    // the look-up succeeds.
    if (ZKClient(std::string(peer.c_str()), true).getClientId(clientId) != 0 || clientId == 0) {
        log().Debug(kTag, "Failed to fetch client information from appmgr for client[%s]. ", peer.c_str());
        return amhx::kStatusFailed;
    }
    return 0;
}

int ArchiveManagerHX::getSubclientMountpathList(ZKA_GetSubclientMountpathListReq_t* req) {
    ZKA_GetSubclientMountpathListResp_t reply;
    unsigned long clientId = 0;
    if (const int refused = askingClientId(clientId)) {
        reply.status = static_cast<uint64_t>(refused);
        sendRequestReply(&reply, sizeof(reply));
        return refused;
    }
    std::vector<MountPathRow> rows;
    reply.status = readMountPaths(*this, *req, clientId, rows);
    // A failure and an empty list share this exit; the status tells them apart, 0 meaning that the
    // read went well and found nothing.
    if (reply.status != 0 || rows.empty()) {
        sendRequestReply(&reply, sizeof(reply));
        return static_cast<int>(reply.status);
    }
    return sendMountPaths(*this, *req, rows);
}
