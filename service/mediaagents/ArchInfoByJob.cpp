// The index archive file of a backup job, its time and the media agent that
// can read it.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Db/Cursor/archIndexInfoByJob.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/base/ErrorTextSize.h"
#include "platform/db/DBResult.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/ZKMMDBVolInfo.h"
#include "service/mediaagents/MediaAgentMsgs.h"

using amhx::columns32;
using amhx::kIsolationNoTran;

namespace {
constexpr const char* kTag = "ArMgrHX::getArchInfoByJob";
constexpr size_t kNameChars = 256;

// A longer name is cut to the field; the rest of the field is zeros.
void copyName(char (&target)[kNameChars + 1], const char* name) {
    std::memset(target, 0, sizeof target);
    std::memcpy(target, name, strnlen(name, kNameChars));
}

// The job's index row into last and its time and owner into the reply; none
// (a zero index time) is no fault. 0, else failed after the log line.
int readIndexInfo(ArchiveManagerHX& hx, const GetArchInfoByJobArgs_t& args, bool forBCD, ArchIndexInfoByJob_t& last,
                  GetArchInfoByJobRet_t& ret) {
    ArchIndexInfoByJob cursor(nullptr);
    cursor.setIsolationType(kIsolationNoTran);
    const auto ids = columns32(args.jobId, args.quadrelId);
    int rc = zk::db::DB_NO_DATA;  // ids too wide for their columns name no job
    if (ids) {
        cursor.setValues((*ids)[0], (*ids)[1], args.lastOfCycle ? 1 : 0, forBCD ? 1 : 0);
        rc = getOneRow(cursor, false, -1, 0);
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    if (rc != zk::db::DB_OK) {
        hx.log().Debug(kTag,
                       "ArchIndexInfoByJob failed for jobID [%lu] quadrelId [%lu] bLastOfCycle [%d] "
                       "bForBCDIndex [%d]: %s",
                       static_cast<unsigned long>(args.jobId), static_cast<unsigned long>(args.quadrelId),
                       args.lastOfCycle ? 1 : 0, forBCD ? 1 : 0, cursor.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    last = *cursor.getDataPtr();
    ret.quadrelId = last.appQuadrelId;
    ret.appId = last.appId;
    ret.indexTime = last.indexTime;
    return 0;
}

// The media agent that reads the policy's block-level indexes.
int setBCDIndexMediaAgent(ArchiveManagerHX& hx, const ArchIndexInfoByJob_t& last, GetArchInfoByJobRet_t& ret) {
    int mediaAgentId = 0;
    std::string name, mangled;
    const int rc = hx.getBCDIndexMediaAgent(last.afArchGroupId, 0, mediaAgentId, name, mangled);
    if (rc != 0) return rc;
    ret.mediaAgentId = mediaAgentId;
    copyName(ret.mediaAgentName, name.c_str());
    return 0;
}

// The media agent of the index's volume; failed after the log line, with the
// media layer's message in the reply.
int setVolumeMediaAgent(ArchiveManagerHX& hx, const GetArchInfoByJobArgs_t& args, const ArchIndexInfoByJob_t& last,
                        GetArchInfoByJobRet_t& ret) {
    MMDebug mmDebug;
    ZKMMDBVolInfo volumes(mmDebug);
    ZKMMDBMediaAgentMedia_t media;
    if (volumes.getMediaAgentAndDrivePoolForVolume(last.volumeId, -1, 0, media, 0) == -1) {
        std::unique_ptr<char[]> text(new (std::nothrow) char[kErrorTextSize]);
        if (text) {
            volumes.getLastError(text.get(), kErrorTextSize);
            hx.log().Debug(kTag,
                           "getMediaAgentAndDrivePoolForVolume failed for volumeId [%d] jobID [%lu] quadrelId [%lu] "
                           "bLastOfCycle [%d]: %s",
                           last.volumeId, static_cast<unsigned long>(args.jobId),
                           static_cast<unsigned long>(args.quadrelId), args.lastOfCycle ? 1 : 0, text.get());
        }
        ret.messageId = ErrorTrans::getEvEventErrorCodeID(volumes.getErrorCode());
        return amhx::kStatusFailed;
    }
    ret.mediaAgentId = media.mediaAgentId;
    copyName(ret.mediaAgentName, media.mediaAgentName);
    return 0;
}
}  // namespace

int ArchiveManagerHX::getArchInfoByJob(GetArchInfoByJobArgs_t* args, GetArchInfoByJobRet_t* ret) {
    bool forBCD = args->forBCDIndex;
    ArchIndexInfoByJob_t last;
    if (readIndexInfo(*this, *args, forBCD, last, *ret) != 0) return amhx::kStatusFailed;
    // A job without a block-level index may still have a regular one.
    if (ret->indexTime == 0 && forBCD) {
        forBCD = false;
        if (readIndexInfo(*this, *args, forBCD, last, *ret) != 0) return amhx::kStatusFailed;
    }
    if (ret->indexTime == 0 || last.afArchGroupId == 0) {
        log().Debug(kTag,
                    "ArchIndexInfoByJob returns no data for jobID [%lu] quadrelId [%lu] bLastOfCycle [%d] "
                    "bForBCDIndex [%d]",
                    static_cast<unsigned long>(args->jobId), static_cast<unsigned long>(args->quadrelId),
                    args->lastOfCycle ? 1 : 0, forBCD ? 1 : 0);
        return 1;
    }
    return forBCD ? setBCDIndexMediaAgent(*this, last, *ret) : setVolumeMediaAgent(*this, *args, last, *ret);
}
