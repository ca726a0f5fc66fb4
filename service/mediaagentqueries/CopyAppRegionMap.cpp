// The regions between which a copy maps a subclient's data: for a copy, a
// subclient and a source region, each mapping's source and destination region
// with their ids, names and codes.
#include <cstring>
#include <string>
#include <vector>

#include "Db/Proc/archGetCopyAppRegionMap.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/mediaagentqueries/RegionMapMsgs.h"

namespace {

constexpr const char* kTag = "AMHX::getCopyAppRegionMap";

// The extra character is the closing zero, so a text of 2 characters takes 3 bytes. The caller
// owns the result and must free it with delete[].
char* textCopy(const std::string& text) {
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Gives the entry four texts of its own, which release frees one by one; a text added here needs
// its delete[] there. The casts keep the bits of an id, so -1 would go out as 4294967295.
void fill(CopyAppRegionMap_t& entry, const CopyAppRegionMapRet_t& row) {
    entry.srcRegionId = static_cast<uint32_t>(row.srcRegionId);
    entry.srcRegionName = textCopy(row.srcRegionName);
    entry.srcRegionCode = textCopy(row.srcRegionCode);
    entry.destRegionId = static_cast<uint32_t>(row.destRegionId);
    entry.destRegionName = textCopy(row.destRegionName);
    entry.destRegionCode = textCopy(row.destRegionCode);
}

// The count must be the number of entries that fill has completed, as the four pointers of each
// are deleted.
void release(CopyAppRegionMap_t* entries, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        delete[] entries[i].srcRegionName;
        delete[] entries[i].srcRegionCode;
        delete[] entries[i].destRegionName;
        delete[] entries[i].destRegionCode;
    }
    delete[] entries;
}

}  // namespace

// Goes from the procedure's rows to a vector and from there to an array sized to fit, which lives
// until the reply has been sent.
int ArchiveManagerHX::getCopyAppRegionMap(ZKA_GetCopyAppRegionMapReq_t* req) {
    ZKA_GetCopyAppRegionMapResp_t reply;
    log().Debug(kTag, "Input: copyId [%d] appId [%d] srcRegionId [%d]", req->copyId, req->appId, req->srcRegionId);
    // Only the copy id is checked here; the subclient and the source region go to the procedure as
    // they came.
    if (req->copyId <= 0) {
        log().Debug(kTag, "Invalid parameter: copyId [%d]", req->copyId);
        reply.status = amhx::kStatusBadCopy;
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusBadCopy;
    }
    ArchGetCopyAppRegionMap proc(nullptr);
    proc.setValues(req->copyId, req->appId, req->srcRegionId);
    std::vector<CopyAppRegionMapRet_t> rows;
    int state = 0, rc = 0;
    while ((rc = getNextRow(&proc, &state, -1, 0)) == zk::db::DB_OK) {
        // The reference is to the procedure's current row, so its values are copied into rows
        // before the next fetch.
        const ArchGetCopyAppRegionMap_t& row = *proc.getDataPtr();
        rows.push_back({row.o_srcRegionId, row.o_srcRegionName, row.o_srcRegionCode, row.o_destRegionId,
                        row.o_destRegionName, row.o_destRegionCode});
    }
    // No mapping at all counts as a failure too, so the code logged here can be DB_NO_DATA, the
    // normal end of the rows. An error midway discards the rows already read.
    if (rows.empty() || rc != zk::db::DB_NO_DATA) {
        log().Debug(kTag,
                    "Error: Failed to get copy application region mapping for copy [%d] appId [%d] and srcRegionId "
                    "[%d]. ErrorCode [%d].",
                    req->copyId, req->appId, req->srcRegionId, rc);
        reply.status = amhx::kStatusFailed;
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    auto* entries = new CopyAppRegionMap_t[rows.size()];
    for (size_t i = 0; i < rows.size(); ++i) fill(entries[i], rows[i]);
    reply.count = static_cast<uint32_t>(rows.size());
    reply.entries = entries;
    // A failed send is only logged: the entries are released either way and the result stays 0.
    const int sent = sendRequestReply(&reply, sizeof(reply));
    if (sent != 1)
        log().Debug(kTag, "Error: Falied to send response ZKA_GET_COPY_APP_REGION_MAP_RESP - error [%d]", sent);
    // Must come after the send, because reply.entries points to this array and its texts.
    release(entries, rows.size());
    return 0;
}
