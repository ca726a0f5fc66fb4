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

void copyName(char (&target)[kNameChars + 1], const char* name) {
    std::strncpy(target, name, kNameChars);
    target[kNameChars] = '\0';
}
}  // namespace

int ArchiveManagerHX::getArchInfoByJob(GetArchInfoByJobArgs_t* args, GetArchInfoByJobRet_t* ret) {
    const unsigned long jobId = static_cast<unsigned long>(args->jobId);
    const unsigned long quadrelId = static_cast<unsigned long>(args->quadrelId);
    bool forBCD = args->forBCDIndex;
    ArchIndexInfoByJob_t last;
    for (bool again = true; again;) {
        again = false;
        ArchIndexInfoByJob cursor(nullptr);
        cursor.setIsolationType(kIsolationNoTran);
        const auto ids = columns32(jobId, quadrelId);
        int rc = zk::db::DB_NO_DATA;  // ids too wide for their columns name no job
        if (ids) {
            cursor.setValues((*ids)[0], (*ids)[1], args->lastOfCycle ? 1 : 0, forBCD ? 1 : 0);
            rc = getOneRow(cursor, false, -1, 0);
        }
        if (rc == zk::db::DB_OK) {
            last = *cursor.getDataPtr();
            ret->quadrelId = last.appQuadrelId;
            ret->appId = last.appId;
            ret->indexTime = last.indexTime;
        } else if (rc != zk::db::DB_NO_DATA) {
            log().Debug(kTag,
                        "ArchIndexInfoByJob failed for jobID [%lu] quadrelId [%lu] bLastOfCycle [%d] "
                        "bForBCDIndex [%d]: %s",
                        jobId, quadrelId, args->lastOfCycle ? 1 : 0, forBCD ? 1 : 0, cursor.getErrorStr(rc));
            return amhx::kStatusFailed;
        }
        // A job without a block-level index may still have a regular one.
        if (ret->indexTime == 0 && forBCD) {
            forBCD = false;
            again = true;
        }
    }
    if (ret->indexTime == 0 || last.afArchGroupId == 0) {
        log().Debug(kTag,
                    "ArchIndexInfoByJob returns no data for jobID [%lu] quadrelId [%lu] bLastOfCycle [%d] "
                    "bForBCDIndex [%d]",
                    jobId, quadrelId, args->lastOfCycle ? 1 : 0, forBCD ? 1 : 0);
        return 1;
    }
    if (forBCD) {
        int mediaAgentId = 0;
        std::string name, mangled;
        const int rc = getBCDIndexMediaAgent(last.afArchGroupId, 0, mediaAgentId, name, mangled);
        if (rc != 0) return rc;
        ret->mediaAgentId = mediaAgentId;
        copyName(ret->mediaAgentName, name.c_str());
        return 0;
    }
    MMDebug mmDebug;
    ZKMMDBVolInfo volumes(mmDebug);
    ZKMMDBMediaAgentMedia_t media;
    if (volumes.getMediaAgentAndDrivePoolForVolume(last.volumeId, -1, 0, media, 0) == -1) {
        std::unique_ptr<char[]> text(new (std::nothrow) char[kErrorTextSize]);
        if (text) {
            volumes.getLastError(text.get(), kErrorTextSize);
            log().Debug(kTag,
                        "getMediaAgentAndDrivePoolForVolume failed for volumeId [%d] jobID [%lu] quadrelId [%lu] "
                        "bLastOfCycle [%d]: %s",
                        last.volumeId, jobId, quadrelId, args->lastOfCycle ? 1 : 0, text.get());
        }
        ret->messageId = ErrorTrans::getEvEventErrorCodeID(volumes.getErrorCode());
        return amhx::kStatusFailed;
    }
    ret->mediaAgentId = media.mediaAgentId;
    copyName(ret->mediaAgentName, media.mediaAgentName);
    return 0;
}
