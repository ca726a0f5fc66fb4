// One stream of a cloud laptop backup: its new archive file with the file's
// information, data-server form and key, the stream's media group, mount path
// and magnetic volume, a first chunk committed empty on that volume, and the
// media manager's description of the volume's medium, storage device, library
// and drive. Fills the caller's entry and sends nothing; what a step wrote to
// the catalogue stays when a later step fails.
#include <array>
#include <cstdio>
#include <string>

#include "Db/Proc/MMS2GetMagVolumeForJob.h"
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/archGroup.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/MMMiscDB.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/mm/MMDataMoverLookups.h"
#include "platform/mm/MMDebug.h"
#include "platform/seams/Seams.h"
#include "service/datapath/CloudLaptopMsgs.h"
#include "service/datapath/CloudLaptopStreamInfo.h"
#include "service/mediaagents/MediaAgentMsgs.h"

using amhx::kStatusFailed;

namespace {

constexpr const char* kTag = "ArchiveManagerHX::getCloudLaptopBackupStreamInfo";
constexpr const char* kSource = "amccMessages";
constexpr uint64_t kCreateFlags = 1, kCreateCopyFlags = 0x10, kFileTypeData = 1;
// The value goes into the key request's opType in dataKey(), which asks for the key of exactly one
// archive file.
constexpr uint64_t kKeyOpStream = 4;
constexpr int32_t kMediaKindMountPath = 7;
constexpr int64_t kFirstChunkMark = 2;

// The result of a failed media-manager look-up: its error code (a failure
// that left none still fails).
int mmFailure(const MMS2BaseError& failed) { return failed.getErrorCode() != 0 ? failed.getErrorCode() : kStatusFailed; }

// The steps of one stream on one entry, in order; each returns 0 to go on.
class StreamBuilder {
public:
    // Keeps references to the caller's objects, so all of them must outlive the builder;
    // cloudLaptopBackupStreamInfo() meets this by finishing within one call. The copy id is taken
    // once from the policy's default copy and serves the steps that need a copy. A null client
    // name becomes an empty string, because building a std::string from a null pointer is
    // undefined.
    StreamBuilder(ArchiveManagerHX& hx, const ZKA_GetCloudLaptopBackupInfoReq_t& req, const APP_Application_t& subclient,
                  const JMBkpJobInfo_t& job, const ArchGroup_t& policy, int streamNumber,
                  ZKA_CloudLaptopBkpStreamInfo_t& entry, MMS2BaseError& mmError)
        : m_hx(hx), m_req(req), m_subclient(subclient), m_job(job), m_copyId(policy.defaultCopy),
          m_streamNumber(streamNumber), m_entry(entry), m_mmError(mmError),
          m_clientName(req.clientName ? req.clientName : "") {}

    // Runs the steps one after another and returns the first non-zero result as it is. A failure
    // leaves the entry partly filled with what the earlier steps wrote, so the caller should read
    // it only after a 0.
    int build() {
        using Step = int (StreamBuilder::*)();
        // The order carries the data. createArchiveFile gives the file id that the next three
        // steps and firstChunk use; mediaGroup gives the library for mountPath, the drive pool for
        // firstChunk and the agent for mediaAgent; volume needs the mount path id and gives the
        // volume id to firstChunk and media. The last three read the medium's record that media
        // fills. A new step must stand after those it reads from, and the array size must grow
        // with it.
        static constexpr std::array<Step, 13> kSteps = {
            &StreamBuilder::createArchiveFile, &StreamBuilder::archiveFileInfo, &StreamBuilder::dataServerInfo,
            &StreamBuilder::dataKey,           &StreamBuilder::mediaGroup,      &StreamBuilder::mountPath,
            &StreamBuilder::volume,            &StreamBuilder::firstChunk,      &StreamBuilder::mediaAgent,
            &StreamBuilder::media,             &StreamBuilder::storageDevice,   &StreamBuilder::library,
            &StreamBuilder::drive};
        for (Step step : kSteps)
            if (const int rc = (this->*step)()) return rc;
        // Reached only when the whole table has returned 0, so these reservation fields are filled
        // for complete streams alone. Both number fields carry the same stream number; for stream
        // 3 each is 3.
        REL100MMReserveMountVolForDriveResp& reservation = m_entry.reservation;
        reservation.field5 = m_streamNumber;
        reservation.field6 = m_streamNumber;
        std::snprintf(reservation.field7, sizeof reservation.field7, "%s", "DUMMY");
        return 0;
    }

private:
    long long jobId() const { return static_cast<long long>(m_req.jobId); }
    int quadrelId() const { return m_job.quadrelId; }  // the job's row: it fits its column
    // Holds the new file's id only after createArchiveFile() has succeeded, since it reads that
    // step's reply in the entry.
    uint64_t archFileId() const { return m_entry.archFile.head.archFileId; }
    // A reference into the caller's entry, not a copy: media() fills it, storageDevice() adds the
    // device value to it, and library() and drive() take their ids from it.
    REL100MMMediaInfoForDM& mediaRecord() { return m_entry.reservation.mediaInfo; }

    // Builds the creation request from three sources: the request gives the quadrel and
    // application ids, the job's row gives the policy and backup level, and the subclient gives
    // the client, application type and instance. The reply goes straight into the entry, where
    // archFileId() finds it.
    int createArchiveFile() {
        ZKA_CreateArchiveFileReq110_t create;
        ArchiveFileCreationFields_t& f = create.fields;
        // An array rather than a literal, so that the name field gets writable characters. It must
        // stay in scope until createArchFile() has returned, because the request holds only the
        // pointer.
        char noName[] = "";
        f.head.quadrelId = m_req.quadrelId;
        f.head.archGroupId = static_cast<uint64_t>(m_job.currentPolicy);
        f.flags = kCreateFlags;
        f.appId = m_req.appId;
        f.keyQuadrelId = quadrelId();
        f.archCopyId = static_cast<uint64_t>(m_copyId);
        f.jobId = jobId();
        f.copyFlags = kCreateCopyFlags;
        f.name = noName;
        f.fileType = kFileTypeData;
        f.backupLevel = static_cast<uint64_t>(m_job.bkpLevel);
        f.clientId = static_cast<uint64_t>(m_subclient.clientId);
        f.appTypeId = static_cast<uint64_t>(m_subclient.appTypeId);
        f.instanceId = static_cast<uint64_t>(m_subclient.instance);
        create.cTime = static_cast<uint64_t>(zk::seams::nowSeconds());
        const int rc = m_hx.createArchFile(&create, m_entry.archFile);
        if (rc != 0)
            log(":%s:%d: Failed to create archive files on stream [%d], Error [%d]", kSource, __LINE__, m_streamNumber,
                rc);
        return rc;
    }

    // Asks with the group and quadrel ids that the creation reply returned, not with those of the
    // request, so the information is read for the file as it was created.
    int archiveFileInfo() {
        ZKA_GetAfileInfoReq_t info{archFileId(), m_entry.archFile.head.archGroupId, m_entry.archFile.head.quadrelId};
        const int rc = m_hx.getArchFileInfo(&info, m_entry.afileInfo);
        if (rc != 0)
            log(":%s:%d: Failed to get archive file information for archiveFileId [%lu], quadrelId [%lu], Error [%d]",
                kSource, __LINE__, lu(archFileId()), lu(m_entry.archFile.head.quadrelId), rc);
        return rc;
    }

    // The data-server core answers 0 and keeps its outcome in its reply's
    // status: a failed status fails the stream too.
    int dataServerInfo() {
        ZKA_GetAfileInfoDS70Req_t ds;
        ds.archFileId = archFileId();
        ds.archGroupId = static_cast<uint64_t>(m_job.currentPolicy);
        ds.quadrelId = m_req.quadrelId;
        // data() gives a writable, null-terminated pointer into the member string. The string is
        // not changed while the builder lives, so the pointer holds for the whole call.
        ds.hostName = m_clientName.data();
        ds.archCopyId = static_cast<uint64_t>(m_copyId);
        ds.jobId = m_req.jobId;
        ds.callerType = kAfileInfoDSCloudLaptop;
        int rc = m_hx.getArchFileInfoDS(&ds, m_entry.dsInfo);
        // The status is looked at only when the call itself returned 0, so a real return code is
        // not overwritten. For example, rc 0 with status 5 makes the step return 5 and ends the
        // stream.
        if (rc == 0) rc = static_cast<int>(m_entry.dsInfo.status);
        if (rc != 0)
            log(":%s:%d: Failed to get archive file DS information for archiveFileId [%lu], quadrelId [%lu], Error [%d]",
                kSource, __LINE__, lu(archFileId()), lu(m_entry.archFile.head.quadrelId), rc);
        return rc;
    }

    // The key request takes an array of file ids even for one file, so the new id is put in a
    // one-element local array. The count must match its length, and the array must live until the
    // call returns.
    int dataKey() {
        uint64_t fileIds[1] = {archFileId()};
        ZKA_GetAfileEncKey70Req_t key;
        key.jobId = m_req.jobId;
        key.opType = kKeyOpStream;
        key.archCopyId = static_cast<uint64_t>(m_copyId);
        key.quadrelId = m_req.quadrelId;
        key.numArchFiles = 1;
        key.archFileIds = fileIds;
        key.clientName = m_clientName.data();
        const int rc = m_hx.getArchFileEncKey(&key, m_entry.key);
        if (rc != 0)
            log(":%s:%d: Failed to get archive file DS information for archiveFileId [%lu], quadrelId [%d], CopyId [%d], "
                "Error [%d]",
                kSource, __LINE__, lu(archFileId()), quadrelId(), m_copyId, rc);
        return rc;
    }

    // Looks the group up by copy and stream number and keeps the whole result in m_group, because
    // later steps need its library, drive pool and media agent ids. The entry itself gets only the
    // group id.
    int mediaGroup() {
        GetMediaGroupInfoArgs_t args;
        args.copyId = static_cast<uint64_t>(m_copyId);
        args.streamNumber = static_cast<uint64_t>(m_streamNumber);
        args.withSpareGroup = true;
        // Without the drive pool and library, mountPath() would have no library to search and
        // firstChunk() no pool to pass on.
        args.withDrivePoolAndLibrary = true;
        const int rc = m_hx.getMediaGroupInfo(&args, &m_group);
        if (rc != 0) {
            log(":%s:%d: Failed to get Media Group information for CopyId [%d], StreamNum [%d], Error [%d]", kSource,
                __LINE__, m_copyId, m_streamNumber, rc);
            return rc;
        }
        // The stream number enters the entry only here, so a stream that fails in an earlier step
        // leaves that field as the caller passed it.
        m_entry.streamNumber = static_cast<uint64_t>(m_streamNumber);
        m_entry.mediaGroupId = m_group.mediaGroupId;
        return 0;
    }

    // A library id too wide for its column names no library: no mount path.
    int mountPath() {
        MMMountPathDB paths(m_debug);
        // The look-up hands back an array through this pointer and this method has to free it.
        // Starting from null keeps the delete[] below valid when no look-up ran or nothing was
        // returned.
        MMMountPath_t* list = nullptr;
        int count = 0;
        const auto libraryId = amhx::column32(m_group.libraryId);
        const int rc = libraryId ? paths.getListForLibrary(*libraryId, list, count, nullptr) : 0;
        // The first mount path of the list is taken and the others are ignored: a list of 12, 15
        // and 19 gives 12. An empty list gives 0, which is no failure here; volume() passes that 0
        // on to the procedure.
        m_mountPathId = rc == 0 && list != nullptr && count > 0 ? list[0].mountPathId : 0;
        // Freed before the result is checked, so both the failing and the normal return release
        // the array.
        delete[] list;
        // Only -1 ends the stream. Another non-zero result leaves the mount path id at 0 and the
        // step still returns 0.
        if (rc == -1) {
            log(":%s:%d: Error retrieving mount path details for LibraryId [%lu]. MM error [%d], DB error [%d]", kSource,
                __LINE__, lu(m_group.libraryId), paths.getErrorCode(), paths.getDBError());
            return mmFailure(paths);
        }
        return 0;
    }

    // A media group id too wide for its column names no group: no volume.
    int volume() {
        MMS2GetMagVolumeForJob proc(nullptr);
        // The volume is looked for without opening a transaction around the call.
        proc.setIsolationType(amhx::kIsolationNoTran);
        const auto mediaGroupId = amhx::column32(m_entry.mediaGroupId);
        if (mediaGroupId)
            proc.setValues(quadrelId(), m_mountPathId, *mediaGroupId, 0, m_subclient.id, m_job.jobId, 4, 1, 0, 0, 0, 0);
        // With no usable group id the procedure is not run, and the result is set to "no data".
        // That takes the same branch as a procedure that returns no row: unlike a missing mount
        // path, a missing volume fails the stream.
        const int rc = mediaGroupId ? getOneRow(proc, false, -1, 0) : zk::db::DB_NO_DATA;
        if (rc != zk::db::DB_OK) {
            log(":%s:%d: Failed to execute MMS2GetMagVolumeForJob  - for Copy [%d] and MediaGroupId [%lu], Error [%s]",
                kSource, __LINE__, m_copyId, lu(m_entry.mediaGroupId), proc.getErrorStr(rc));
            return kStatusFailed;
        }
        m_entry.volumeId = proc.getDataPtr()->r_VolumeId;
        return 0;
    }

    // Without a chunk id the operation has stored its failure's status. Ids
    // too wide for their columns name no volume to commit a chunk on.
    int firstChunk() {
        // The three ids are narrowed together: if one of them does not fit, the result is empty
        // and no chunk is committed with a cut-off id. A file id of 4294967296 (2 to the power
        // 32), for example, stops the step here.
        const auto ids = amhx::columns32(m_group.drivePoolId, archFileId(), m_entry.volumeId);
        if (!ids) {
            log(":%s:%d: An id of stream [%d] does not fit its column", kSource, __LINE__, m_streamNumber);
            return kStatusFailed;
        }
        const auto [drivePoolId, archFileId32, volumeId] = *ids;
        const long long chunkId = m_hx.getNextCommittedChunkId(jobId(), 0, drivePoolId, m_clientName.c_str(),
                                                               archFileId32, quadrelId(), volumeId, m_copyId);
        // A chunk id of 0 means failure. The error code stored in the manager is passed on, with
        // the general failure status as fallback, so that build() does not take a 0 code for
        // success and go on without a chunk.
        if (chunkId == 0) return m_hx.getErrorCode() != 0 ? m_hx.getErrorCode() : kStatusFailed;
        m_entry.firstChunk.archChunkId = chunkId;
        m_entry.firstChunk.chunkQuadrelId = kFirstChunkMark;
        return 0;
    }

    // A media agent id too wide for its column names no client.
    int mediaAgent() {
        MMMiscDB clients(m_debug);
        APP_Client_t client;
        const auto mediaAgentId = amhx::column32(m_group.mediaAgentId);
        // The id is tested first, so the look-up is skipped when there is nothing to look up. Both
        // cases share one failure path, where mmFailure() supplies the general status if the
        // reader holds no error code.
        if (!mediaAgentId || clients.getClientInfo(*mediaAgentId, client, nullptr) != 0) {
            log(":%s:%d: Failed to get Client Info for clientId [%lu]. MM error [%d], DB error [%d]", kSource, __LINE__,
                lu(m_group.mediaAgentId), clients.getErrorCode(), clients.getDBError());
            return mmFailure(clients);
        }
        // Copied into a member because the client row is local to this step, while media() needs
        // the name afterwards.
        m_mediaAgentName = client.name;
        return 0;
    }

    // A volume id too wide for its column names no medium.
    int media() {
        ZKMMDBMediaInfo reader(m_debug);
        MMOtherRetArgsForMediaInfo other;
        const auto volumeId = amhx::column32(m_entry.volumeId);
        // Needs the volume id from volume() and the agent name from mediaAgent(). The medium's
        // record is written directly into the reply entry, and the three steps that follow take
        // their ids from there.
        if (!volumeId ||
            reader.getMediaInfoForDM(*volumeId, m_mediaAgentName.c_str(), mediaRecord(), other, 0) != 0) {
            log(":%s:%d: Error retrieving media info for archChunkId [%lld] quadrelId [%d] volumeId [%lu], caller host "
                "[%s], Full Media Agent [%s]. MM error [%d], DB error [%d]",
                kSource, __LINE__, static_cast<long long>(m_entry.firstChunk.archChunkId), quadrelId(),
                lu(static_cast<uint64_t>(m_entry.volumeId)), m_clientName.c_str(), m_mediaAgentName.c_str(),
                reader.getErrorCode(), reader.getDBError());
            return mmFailure(reader);
        }
        return 0;
    }

    // A medium on a mount path carries the value of the storage device behind it.
    int storageDevice() {
        // A medium of another kind has no mount path to follow, so the step succeeds at once and
        // leaves the device value as media() left it.
        if (mediaRecord().mediaKind != kMediaKindMountPath) return 0;
        // This is the mount path of the medium itself, from its record. It is not m_mountPathId,
        // which was only the first path of the library and an input to the volume search.
        const int mountPathId = mediaRecord().mountPathId;
        MMMountPathToStorageDeviceDB devices(m_debug);
        MMMountPathToStorageDevice_t link;
        if (devices.getInfoByMountPath(mountPathId, link, nullptr) != 0) {
            log(":%s:%d: Failed to get Device Info for MountPathId %d, archChunkId [%lld] quadrelId [%d] volumeId [%lu]. "
                "MM error [%d], DB error [%d]",
                kSource, __LINE__, mountPathId, static_cast<long long>(m_entry.firstChunk.archChunkId), quadrelId(),
                lu(static_cast<uint64_t>(m_entry.volumeId)), devices.getErrorCode(), devices.getDBError());
            return mmFailure(devices);
        }
        MMDeviceDB deviceReader(m_debug);
        MMDevice_t device;
        // Second half of a two-step walk: the link row leads from the mount path to a storage
        // device id, and this read leads from that id to the device row whose value goes into the
        // reply.
        if (deviceReader.getInfo(link.storageDeviceId, device, nullptr) != 0) {
            log(":%s:%d: Failed to get Device Info for DeviceID %d, archChunkId [%lld] quadrelId [%d] volumeId [%lu]. "
                "MM error [%d], DB error [%d]",
                kSource, __LINE__, link.storageDeviceId, static_cast<long long>(m_entry.firstChunk.archChunkId),
                quadrelId(), lu(static_cast<uint64_t>(m_entry.volumeId)), deviceReader.getErrorCode(),
                deviceReader.getDBError());
            return mmFailure(deviceReader);
        }
        mediaRecord().deviceValue = device.deviceValue;
        return 0;
    }

    int library() {
        ZKMMDBLibInfo reader(m_debug);
        // Uses the library named in the medium's own record, not the one of the media group in
        // m_group.
        const int libraryId = mediaRecord().libraryId;
        if (reader.getLibInfoForDM(libraryId, m_entry.reservation.libInfo) != 0) {
            log(":%s:%d: Error retrieving library info for libraryId [%d]. MM error [%d], DB error [%d]", kSource,
                __LINE__, libraryId, reader.getErrorCode(), reader.getDBError());
            return mmFailure(reader);
        }
        return 0;
    }

    // The drive record's failure is the media manager's to report: the
    // caller's error takes its code and text.
    int drive() {
        MMDriveDB drives(m_debug);
        MMDrive_t driveRow;
        const int mediaId = mediaRecord().mediaId;
        // Only -1 counts as a failure here; after another result the drive record is read with the
        // id that driveRow holds. This failure returns its code but leaves m_mmError untouched,
        // unlike the one below.
        if (drives.getInfoByMid(mediaId, driveRow, nullptr) == -1) {
            log(":%s:%d: Error retrieving Drive details for MediaId [%d]. MM error [%d], DB error [%d]", kSource,
                __LINE__, mediaId, drives.getErrorCode(), drives.getDBError());
            return mmFailure(drives);
        }
        ZKMMDBDriveInfo reader(m_debug);
        if (reader.getDriveInfoForDM(driveRow.driveId, m_entry.reservation.driveInfo) != 0) {
            int code = 0;
            std::string text;
            reader.getErrCodeAndString(code, text);
            m_mmError.setErrorCode(code, text);
            log(":%s:%d: Error retrieving drive info for driveId [%d]. MM error [%d], DB error [%d]", kSource, __LINE__,
                driveRow.driveId, reader.getErrorCode(), reader.getDBError());
            return mmFailure(reader);
        }
        return 0;
    }

    // The arguments go to a printf-style format, so their types must match it: strings are passed
    // with c_str(), and 64-bit unsigned values go through lu() to fit %lu.
    template <class... Args>
    void log(const char* format, Args... args) {
        m_hx.log().DebugJob(kTag, jobId(), format, args...);
    }
    static unsigned long lu(uint64_t value) { return static_cast<unsigned long>(value); }

    ArchiveManagerHX& m_hx;
    const ZKA_GetCloudLaptopBackupInfoReq_t& m_req;
    const APP_Application_t& m_subclient;
    const JMBkpJobInfo_t& m_job;
    int m_copyId;
    int m_streamNumber;
    ZKA_CloudLaptopBkpStreamInfo_t& m_entry;
    MMS2BaseError& m_mmError;
    // An own copy, so it stays valid and is not null even when the request had no name.
    std::string m_clientName;
    MMDebug m_debug;
    // Filled by mediaGroup(); the steps before it must not read it.
    GetMediaGroupInfoRet_t m_group;
    int m_mountPathId = 0;
    std::string m_mediaAgentName;
};

}  // namespace

// A new builder serves each call, so no ids or names carry over from one stream to the next. What
// outlasts the call is the entry, a possible mmError and whatever the steps stored in the
// catalogue.
int amhx::datapath::cloudLaptopBackupStreamInfo(ArchiveManagerHX& hx, const ZKA_GetCloudLaptopBackupInfoReq_t& req,
                                                const APP_Application_t& subclient, const JMBkpJobInfo_t& job,
                                                const ArchGroup_t& policy, int streamNumber,
                                                ZKA_CloudLaptopBkpStreamInfo_t& entry, MMS2BaseError& mmError) {
    return StreamBuilder(hx, req, subclient, job, policy, streamNumber, entry, mmError).build();
}
