// Media groups of copies and streams, and what the media manager knows of a
// media agent.
#include "Db/Cursor/MMS2GetMediaAgentInfo.h"
#include "Db/Proc/MMS2GetMediaGroupInfo.h"
#include "Db/Proc/archNumStreamsOfBkpJob.h"
#include "Db/Tbl/archStream.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/clients/MangleHostName.h"
#include "platform/db/DBResult.h"
#include "service/mediaagents/MediaAgentMsgs.h"

using amhx::columns32;
using amhx::idValue;
using amhx::kIsolationNoTran;
using amhx::readOutsideTran;

// Runs the procedure for one copy, stream and media group and copies its row into ret. On failure
// ret stays untouched and kStatusFailed is returned, whether the ids were too wide, no row came
// back or the database failed; only the logged status tells these apart.
int ArchiveManagerHX::getMediaGroupInfo(GetMediaGroupInfoArgs_t* args, GetMediaGroupInfoRet_t* ret) {
    MMS2GetMediaGroupInfo proc(nullptr);
    // The arguments carry no transaction, so this read is always done outside one.
    proc.setIsolationType(kIsolationNoTran);
    const auto ids = columns32(args->copyId, args->streamNumber, args->mediaGroupId);
    int rc = zk::db::DB_NO_DATA;  // ids too wide for their columns name no media group
    if (ids) {
        proc.setValues((*ids)[0], (*ids)[1], (*ids)[2]);
        rc = getOneRow(proc, false, -1, 0);
    }
    if (rc != zk::db::DB_OK) {
        log().Debug("getMediaGroupInfo", "Failed to retrieve info for media group [%lu] due to error: %d : %s",
                    static_cast<unsigned long>(args->mediaGroupId), rc, proc.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    const MMS2GetMediaGroupInfo_t& row = *proc.getDataPtr();
    ret->mediaAgentName = row.mediaAgentName;
    ret->mediaAgentId = static_cast<uint64_t>(row.mediaAgentId);
    ret->hostAttribute = static_cast<uint64_t>(row.hostAttribute);
    ret->hardwareCompressed = row.hardwareCompressed > 0;
    // The spare group and drive pool parts are copied on request only. Without the switch the
    // fields keep what the caller had in them, which is 0 or empty in a fresh record.
    if (args->withSpareGroup) {
        ret->spareGroupName = row.spareGroupName;
        ret->spareGroupId = static_cast<uint64_t>(row.spareGroupId);
    }
    if (args->withDrivePoolAndLibrary) {
        ret->drivePoolId = static_cast<uint64_t>(row.drivePoolId);
        ret->drivePoolType = static_cast<uint64_t>(row.drivePoolType);
        ret->libraryId = static_cast<uint64_t>(row.libraryId);
    }
    // Taken from the row and not from the arguments, so callers should go on with this id.
    ret->mediaGroupId = static_cast<uint64_t>(row.mediaGroupId);
    return 0;
}

// Finds a media group through the first stream row of a copy. A copyId of 0 means the policy's
// default copy: archGroupId 7 with copyId 0 reads the streams of the defaultCopy of policy 7,
// while with copyId 12 the policy id is not used at all. mediaGroupId is written only on success.
int ArchiveManagerHX::getOneMediaGroupByAGC(unsigned long archGroupId, unsigned long copyId, int& mediaGroupId,
                                            DBtran* tran) {
    ArchStream stream(tran);
    readOutsideTran(stream, tran);
    if (copyId != 0)
        stream.setWhere("archGroupCopyId = %lld", idValue(copyId));
    else
        stream.setWhere("archGroupCopyId IN (SELECT defaultCopy FROM archGroup WHERE id = %lld)", idValue(archGroupId));
    int state = 0;
    const int rc = getNextRow(stream, &state, -1, 0);
    if (rc == zk::db::DB_OK) {
        // The value is copied out before the cursor is closed. Further streams of the copy are not
        // read.
        mediaGroupId = stream.getDataPtr()->mediaGroupId;
        stream.closeCursor();
        return 0;
    }
    log().Debug("ArMgrHX::getOneMediaGroupByAGC",
                "ArMgrHX::getOneMediaGroupByAGC(): Error retrieving a stream record [archGroupCopyId=%lu]: [%s]",
                copyId, stream.getErrorStr(rc));
    // A copy without any stream row counts as a damaged catalogue and gets a second message. Both
    // messages print the copyId passed in, so they show 0 when the default copy was asked for.
    if (rc == zk::db::DB_NO_DATA)
        log().Debug("ArMgrHX::getOneMediaGroupByAGC",
                    "The storage policy copy [%lu] has an inconsistent database record. Please call the hotline to "
                    "fix your hubrix database.",
                    copyId);
    stream.closeCursor();
    return amhx::kStatusFailed;
}

// Returns 1 when at least one stream uses a media group in a drive pool of this client, 0 when
// there is none and -1 when the read failed. Since -1 also counts as true in a condition, callers
// have to compare the value.
int ArchiveManagerHX::isMediaAgentFree(unsigned long mediaAgentId) {
    ArchStream stream(nullptr);
    stream.setIsolationType(kIsolationNoTran);
    stream.setWhere(
        "mediaGroupId IN (SELECT mediaGroupId FROM MMMediaGroup a, MMDrivePool b, APP_Client d WHERE a.DrivePoolId = "
        "b.DrivePoolId AND b.ClientId = d.id AND d.id = %lld)",
        idValue(mediaAgentId));
    int state = 0;
    // One fetch is enough, because only the existence of a row matters and its content is not
    // read.
    const int rc = getNextRow(stream, &state, -1, 0);
    stream.closeCursor();
    if (rc == zk::db::DB_OK) return 1;
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().Debug("ArMgrHX::isMediaAgentFree", "ArMgrHX::isMediaAgentFree(): Error [%d] [%s]", rc,
                stream.getErrorStr(rc));
    return -1;
}

// Copies the media manager's row for one media agent into ret. Unlike getMediaGroupInfo it returns
// the database status itself on failure, so callers can tell a missing agent from a database
// error.
int ArchiveManagerHX::getMediaAgentInfo(GetMediaAgentInfoArgsHX_t* args, GetMediaAgentInfoRetHX_t* ret) {
    MMS2GetMediaAgentInfo cursor(args->tran);
    readOutsideTran(cursor, args->tran);
    cursor.setValues(args->mediaAgentId);
    const int rc = getOneRow(cursor, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Debug("ArMgrHX::getMediaAgentInfo", "ArMgrHX::getMediaAgentInfo() failed for mediaAgentId [%d]: %s",
                    args->mediaAgentId, cursor.getErrorStr(rc));
        return rc;
    }
    const MMS2GetMediaAgentInfo_t& row = *cursor.getDataPtr();
    ret->hostName = row.o_hostName;
    ret->networkHostName = row.o_hostNetworkName;
    ret->hxHostName = row.o_hxHostName;
    // Derived here from both host names and both ports of the same row, so it has to be built
    // again if any of them changes.
    ret->mangledHostName = MangleHostName(row.o_hostNetworkName, row.o_hostName, row.o_zkdPort, row.o_evmgrcPort);
    ret->zkdPort = row.o_zkdPort;
    ret->evmgrcPort = row.o_evmgrcPort;
    ret->hostType = row.o_hostType;
    ret->softState = row.o_softState;
    ret->enabled = row.o_enabled;
    ret->offlineReason = row.o_MAOfflineReason;
    ret->attributes = row.o_MAAttributes;
    ret->scanIntervalInSec = row.o_scanIntervalInSec;
    // The description may be null, and a std::string must not be assigned a null pointer, so null
    // becomes an empty text.
    ret->description = row.o_description ? row.o_description : "";
    ret->numLibraries = row.o_numLibraries;
    ret->numDrives = row.o_numDrives;
    ret->isHubrix = row.o_isHubrix;
    return 0;
}

int ArchiveManagerHX::getNumStreamsForBkpJob(int& numStreams, int first, int second, DBtran* tran) {
    // Cleared first, so that after a failure the caller finds 0 and not an old count. The database
    // status is then returned unchanged.
    numStreams = 0;
    ArchNumStreamsOfBkpJob proc(tran);
    readOutsideTran(proc, tran);
    proc.setValues(first, second);
    const int rc = getOneRow(proc, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Debug("ArMgrHX::getNumStreamsForBkpJob", "Failed with error [%d]: %s", rc, proc.getErrorStr(rc));
        return rc;
    }
    numStreams = proc.getDataPtr()->o_numStreams;
    return 0;
}
