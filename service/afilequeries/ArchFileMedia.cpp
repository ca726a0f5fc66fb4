// The medium that holds the first chunk of an archive-file copy, with its
// media type and location. An exported medium raises an event and an
// operator alert naming where the medium is kept.
#include "Db/Cursor/archChunkByAfileCopy.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/mm/MMAlertsDB.h"
#include "platform/mm/MMDataMoverLookups.h"
#include "platform/mm/MMDebug.h"
#include "service/afilequeries/ArchFileMediaMsgs.h"
#include "service/archfiles/CopyPrecedenceMsgs.h"

namespace {

// Finds the medium by way of the first chunk: a request without a copy first has one chosen, then
// the chunk row of that archive file and copy supplies medium, type and location. If the location
// says exported, the medium's details are looked up to raise the event, and its library is looked
// up to send the alert. That reporting does not change the result of the request. Outcomes are
// spread over the return value and resp.status, so callers need to look at both.
constexpr const char* kTag = "AMHX::getArchFileMedia";
constexpr int kExported = 3;
constexpr int kEventMediaExported = 0x2000018B;
constexpr int kAlertMediaExported = 0x200000B3;
constexpr int kAlertType = 2002;
constexpr int kAlertCategory = 2008;
constexpr int kFirstChunk = 1;

// An exported medium must be brought back before the stub recovery can read
// it: the operator learns where it is kept. Failures here only log.
void reportExportedMedium(ArchiveManagerHX& hx, int mediaId) {
    MMDebug debug;
    ZKMMDBMediaInfo mediaInfo(debug);
    MMGetMediaInfoReq infoReq;
    infoReq.mediaId = mediaId;
    MMGetMediaInfoResp info;
    if (mediaInfo.getMediaInfo(infoReq, info) != 0) {
        hx.log().Debug(kTag, "Unable to get media info for Media [%d].", mediaId);
        return;
    }
    hx.log().Debug(kTag, "Media [%s] required for Stub recovery job is exported and curently at [%s]",
                   info.mediaLabel, info.exportLocationName);
    // The event's arguments are streamed in before the event is raised, label first and export
    // location second.
    hx.events() << info.mediaLabel << info.exportLocationName;
    hx.events().MajorEvent(kEventMediaExported, 0, 0);
    MMGetLibForMediaReq libraryReq;
    libraryReq.mediaId = mediaId;
    MMGetLibForMediaResp library;
    // The event is already out at this point; without the library only the alert is dropped.
    if (mediaInfo.getLibForMedia(libraryReq, library) != 0) {
        hx.log().Debug(kTag, "Unable to get library info for Media [%d].", mediaId);
        return;
    }
    MMDebug alertDebug;
    MMAlertsDB alert(alertDebug);
    alert.SetMediaId(mediaId);
    alert.SetMediaLabel(info.mediaLabel);
    alert.SetExportLocationId(info.exportLocationId);
    alert.SetLibraryId(library.libInfo.libraryId);
    alert.SetMessageId(kAlertMediaExported);
    alert.ClearCondition(false);
    alert.SendAlert(kAlertType, kAlertCategory, 0, false);
}

}  // namespace

// Answers in up to three steps: check the archive file id, settle the copy, read the chunk row.
// The request is changed on the way when it names no copy, and resp is not reset here, so callers
// should pass a fresh record.
int ArchiveManagerHX::getArchFileMedia(ZKA_GetArchFileMedia61Req_t* req, ZKA_GetArchFileMedia61Resp_t& resp) {
    const auto archFileId = static_cast<unsigned long>(req->archFileId);
    const auto quadrelId = static_cast<unsigned long>(req->quadrelId);
    if (req->archFileId == 0) {
        log().Debug(kTag, "Can't get media type because archFileId [%lu] is invalid.", archFileId);
        // A zero archive file id is told through the status alone; the return value is still 0.
        resp.status = amhx::kStatusBadParameter;
        return 0;
    }
    if (req->copyId == 0) {
        GetCopyIdByAfileCopyPrecArgs_t args;
        args.archFileId = req->archFileId;
        args.quadrelId = req->quadrelId;
        // Precedence 0 goes to the shared copy lookup, as the request has no precedence of its own
        // to pass on.
        args.copyPrecedence = 0;
        GetCopyIdByAfileCopyPrecRet_t found;
        if (const int rc = getCopyIdByAfileCopyPrec(&args, &found); rc != 0) {
            resp.status = rc;
            return rc;
        }
        // Written back into the request so that the chunk read and the log lines below use the
        // chosen copy, and the caller can see it.
        req->copyId = static_cast<uint64_t>(found.copyId);
    }
    int result = 0;
    ArchChunkByAfileCopy cursor(nullptr);
    cursor.setIsolationType(amhx::kIsolationNoTran);
    int state = 0;
    int rc = zk::db::DB_NO_DATA;  // an id too wide for its column names no chunk
    // The three ids must all fit 32 bits. If one does not, the cursor is never run and the preset
    // DB_NO_DATA takes the failure branch below.
    if (const auto ids = amhx::columns32(req->archFileId, req->quadrelId, req->copyId)) {
        cursor.setValues((*ids)[0], (*ids)[1], (*ids)[2], kFirstChunk);
        rc = getNextRow(cursor, &state, -1, 0);
    }
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "Failed to retrieve MediaType for archFile [%lu] quadrel [%lu] copy [%lu]: %s", archFileId,
                    quadrelId, static_cast<unsigned long>(req->copyId), cursor.getErrorStr(rc));
        resp.status = amhx::kStatusFailed;
        // The status gets the general failure code while the return value keeps the database code,
        // DB_NO_DATA included when no chunk was found.
        result = rc;
    } else {
        // One row is enough, so the cursor is closed at once; the row is still read from the
        // cursor object's buffer afterwards.
        cursor.closeCursor();
        resp.mediaId = cursor.getDataPtr()->mediaId;
        resp.mediaType = cursor.getDataPtr()->mediaTypeId;
        resp.mediaLocation = cursor.getDataPtr()->mediaLocation;
    }
    if (diagnosticLogging > 0)
        log().Debug(kTag, "archFileId [%lu] quadrelId [%lu] archCopyId [%lu] has mediaId [%d] mediaType [%d] "
                    "mediaLocation [%d]",
                    archFileId, quadrelId, static_cast<unsigned long>(req->copyId), resp.mediaId, resp.mediaType,
                    resp.mediaLocation);
    // Reached after a failed read too: mediaLocation then still has its incoming value, 0 in a
    // fresh record, so nothing is reported.
    if (resp.mediaLocation == kExported) reportExportedMedium(*this, resp.mediaId);
    return result;
}

