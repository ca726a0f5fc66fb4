// The backup images of a DB2 instance and backup set as a reply: one entry per
// image and node, through the in-process image list.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListQueryArgs.h"
#include "frame/records/Status.h"
#include "service/afilequeries/DB2QueryRecords.h"
#include "service/db2logs/DB2LogMsgs.h"

namespace {

// Copies the request into the arguments of the in-process getDB2BackupList overload, which fills a
// vector of images, and converts each image into an entry of a calloc'd array for the reply. Every
// entry owns a duplicated time stamp. Strings and array are therefore freed after the reply has
// been sent, and the array is freed last.
constexpr const char* kTag = "AMHX::getDB2BackupList";

// The returned entry carries a strdup'd timeStamp that the caller must free. It is null when
// strdup runs out of memory, and the remaining fields are still filled.
DB2BackupMsg_t imageEntry(const DB2BackupListEl_t& el) {
    DB2BackupMsg_t entry;
    entry.timeStamp = strdup(el.timeStamp);
    entry.nodeNumber = static_cast<uint64_t>(el.nodeNumber);
    entry.numStreams = static_cast<uint64_t>(el.numStreams);
    entry.initFrom = static_cast<uint64_t>(el.initFrom);
    entry.backupMode = static_cast<uint64_t>(el.backupMode);
    entry.backupType = static_cast<uint64_t>(el.backupType);
    entry.backupLevel = static_cast<uint64_t>(el.backupLevel);
    entry.backupSize = el.backupSize;
    entry.isAged = el.isAged ? 1 : 0;
    return entry;
}

}  // namespace

int ArchiveManagerHX::getDB2BackupList(ZKA_GetDB2BackupListReq_t* req) {
    const long long jobId = static_cast<long long>(req->jobId);
    ZKA_GetDB2BackupListResp_t reply;
    GetDB2BackupListArgs_t args;
    args.client = req->clientId;
    args.appType = req->appTypeId;
    args.instance = req->instanceId;
    args.backupSet = req->backupSetId;
    args.firstTime = req->firstTime;
    args.lastTime = req->lastTime;
    args.flags = req->flags;
    std::vector<DB2BackupListEl_t> images;
    // The overload with two arguments does the query; any result but 0 is answered as nothing
    // found, while a successful query with no images goes on to a reply with a count of 0.
    if (getDB2BackupList(&args, &images) != 0) {
        log().DebugJob(kTag, jobId, "Error retrieving DB2 backup from hubrix DB");
        reply.status = amhx::kStatusNothingFound;
        return sendRequestReply(&reply, sizeof(reply));
    }
    log().DebugJob(kTag, jobId,
                   "Found [%d] archive files for clientId[%lu] appTypeId[%lu] instanceId[%lu] backupSetId[%lu] "
                   "firstTime[%lu] lastTime[%lu] flags[%lu]",
                   static_cast<int>(images.size()), static_cast<unsigned long>(req->clientId),
                   static_cast<unsigned long>(req->appTypeId), static_cast<unsigned long>(req->instanceId),
                   static_cast<unsigned long>(req->backupSetId), static_cast<unsigned long>(req->firstTime),
                   static_cast<unsigned long>(req->lastTime), static_cast<unsigned long>(req->flags));
    auto* entries = static_cast<DB2BackupMsg_t*>(std::calloc(images.size(), sizeof(DB2BackupMsg_t)));
    // calloc may return null for zero elements, so null counts as out of memory only when there
    // are images to hold.
    if (!entries && !images.empty()) {
        log().Debug(kTag, ":%s:%d: Out of memory", __FILE__, __LINE__);
        reply.status = amhx::kStatusOutOfMemory;
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusOutOfMemory;
    }
    for (size_t i = 0; i < images.size(); ++i) {
        // The reference is bound to the stored element, so the log line shows what will be sent.
        const DB2BackupMsg_t& entry = entries[i] = imageEntry(images[i]);
        log().DebugJob(kTag, jobId,
                       "Output: timeStamp[%s] nodeNumber[%lu] numStreams[%lu] initFrom[%lu] backupMode[%lu] "
                       "backupType[%lu] backupLevel[%lu] backupSize[%lld] isAged[%lu]",
                       entry.timeStamp ? entry.timeStamp : "", entry.nodeNumber, entry.numStreams, entry.initFrom,
                       entry.backupMode, entry.backupType, entry.backupLevel, static_cast<long long>(entry.backupSize),
                       entry.isAged);
    }
    reply.count = static_cast<uint32_t>(images.size());
    // For zero images calloc may also return a non-null pointer that must not be read through; the
    // reply gets null instead, and entries is still freed below.
    reply.entries = images.empty() ? nullptr : entries;
    const int sent = sendRequestReply(&reply, sizeof(reply));
    if (sent != 1) log().DebugJob(kTag, jobId, "Error sending response: [%d]", sent);
    // A failed send is logged and does not skip this clean-up. Freeing a time stamp that strdup
    // left null does nothing.
    for (size_t i = 0; i < images.size(); ++i) std::free(entries[i].timeStamp);
    std::free(entries);
    return 0;
}
