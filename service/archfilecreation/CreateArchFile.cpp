// The creation requests of media agents: version 110 (with the volume
// exchange of a dedup database's stream and the copy's sizes in the reply) and
// its in-process form, version 100 and the first version.
#include "Db/Proc/RMSubmitExchangeVolumeByDDB.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "frame/records/Status.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "service/archfilecreation/ArchFileCreation.h"
#include "service/archfilecreation/CreationMsgs.h"
#include "service/archfilecreation/CreationRules.h"
#include "service/common/CommonMsgs.h"

namespace {

constexpr const char* kTag = "AMHX::createArchFile";
constexpr int kEventBadCopy = 0x50000019;
// Policy ids 0 and 1 are both refused, because the check below is a less-or-equal; 2 is the first
// id that can pass.
constexpr uint64_t kLastInvalidPolicy = 1;
constexpr int kExchanged = 1;

// Rewrites the type in the request itself, so createArchiveFile, which gets a pointer to these
// fields, sees only the replacement. It therefore has to run before the creation.
void replaceFileType(ArchiveFileCreationFields_t& fields) {
    if (fields.fileType == amhx::archfilecreation::kFileTypeReplaced)
        fields.fileType = amhx::archfilecreation::kFileTypeReplacement;
}

// Works for both reply types because they name these members alike. The quadrel and policy ids are
// echoed from the request, while the file id and creation time come from the result.
template <class Reply>
void fillReply(Reply& reply, const ArchiveFileCreationFields_t& fields,
               const amhx::archfilecreation::ArchFileCreationResult& result) {
    reply.status = result.status;
    // Without a filled head only the status is set; the ids and the time keep the values the reply
    // was constructed with.
    if (!result.headFilled) return;
    reply.head.quadrelId = fields.head.quadrelId;
    reply.head.archGroupId = fields.head.archGroupId;
    reply.head.archFileId = result.archFileId;
    reply.cTime = result.cTime;
}

// A stream's resource id too wide for its column names no resource: the
// creation is refused, never made for the resource of the id's low half.
int checkResourceId(ArchiveManagerHX& hx, const ZKA_CreateArchiveFileReq110_t& request) {
    // An rcId of 0x100000005 is refused here; cut to 32 bits it would be 5, another resource.
    if (amhx::column32(request.rcId)) return 0;
    hx.log().DebugJob(kTag, request.fields.jobId, "An id does not fit its column: RCId [%llu].",
                      static_cast<unsigned long long>(request.rcId));
    return amhx::archfilecreation::kStatusCreationFailed;
}

// Moves the stream of a dedup database to another volume when the resource
// manager says so: 0, or the reply's status.
int exchangeVolume(ArchiveManagerHX& hx, const ZKA_CreateArchiveFileReq110_t& request, uint64_t& replyFlags) {
    const ArchiveFileCreationFields_t& f = request.fields;
    RMSubmitExchangeVolumeByDDB proc(nullptr);
    // The casts to int rely on checkCreationTarget and checkResourceId having passed. Run before
    // them, this call could name the row of a wide id's low half.
    proc.setValues(static_cast<int>(f.jobId), static_cast<int>(request.rcId), static_cast<int>(f.appId), "");
    const int rc = getOneRow(&proc, false, -1, 0);
    // A call that fails gives kStatusFailed, while a row that reports an error of its own gives
    // kStatusCreationFailed.
    if (rc != 0) {
        hx.log().DebugJob(kTag, f.jobId, "Error exchanging volume by DDB for RCId [%lu]: %s",
                          static_cast<unsigned long>(request.rcId), proc.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    const RMSubmitExchangeVolumeByDDB_t& row = *proc.getDataPtr();
    if (row.o_errorCode != 0) {
        hx.log().DebugJob(kTag, f.jobId, "Error exchanging volume by DDB for RCId [%lu]: MMError %d",
                          static_cast<unsigned long>(request.rcId), row.o_errorCode);
        return amhx::archfilecreation::kStatusCreationFailed;
    }
    // Any other o_exchanged value still counts as success; the reply's flag then stays clear and
    // no resource usage is updated.
    if (row.o_exchanged == kExchanged) {
        hx.log().DebugJob(kTag, f.jobId, "Exchanged volume by DDB for RCId [%lu]",
                          static_cast<unsigned long>(request.rcId));
        replyFlags |= kVolumeExchanged;
        ZKManageDBForJM::updateResourceUsage(row.o_jobId, ZKManageDBForJM::getDefaultQuadrelID());
    }
    return 0;
}

}  // namespace

// An id too wide for its column names no row: the file is refused, never
// made for the policy, copy, subclient or job of the id's low half.
int amhx::archfilecreation::checkCreationTarget(ArchiveManagerHX& hx, const ArchiveFileCreationFields_t& f,
                                                bool checkCopy, const char* tag) {
    // The order of the checks decides the status: a bad policy is reported before a bad copy, and
    // a bad copy before any other wide id. The policy's width is tested here, so archGroupId is
    // absent from the list of ids further down.
    if (f.head.archGroupId <= kLastInvalidPolicy || !amhx::column32(f.head.archGroupId)) {
        hx.log().DebugJob(tag, f.jobId,
                          "Invalid Storage Policy ID [%lu] for appId [%lu]. Application may not yet point to a valid "
                          "Storage Policy.",
                          static_cast<unsigned long>(f.head.archGroupId), static_cast<unsigned long>(f.appId));
        AMHX_ApplicationInfo info{};
        hx.getApplicationInfo(static_cast<unsigned long>(f.appId), &info);
        // The names go into events() before the event is raised, because CriticalEvent itself
        // takes none of them.
        hx.events() << info.clientName.c_str() << info.agentName.c_str() << info.instanceName.c_str()
                    << info.backupSetName.c_str() << info.subclientName.c_str();
        hx.events().CriticalEvent(amhx::kEventInvalidPolicy, 0, 0);
        return amhx::kStatusBadStoragePolicy;
    }
    // With checkCopy false, a copy id of 0 passes this test, but one that is too wide is still
    // refused below, then with kStatusCreationFailed instead of kStatusBadCopy.
    if (checkCopy && (f.archCopyId == 0 || !amhx::column32(f.archCopyId))) {
        hx.log().DebugJob(tag, f.jobId,
                          "Invalid Storage Policy Copy ID [%lu] for appId [%lu]. Please check the configuration of "
                          "Storage Policy [%lu].If this is a snapshot job, please check whether a snap copy has been "
                          "created for the storage policy.",
                          static_cast<unsigned long>(f.archCopyId), static_cast<unsigned long>(f.appId),
                          static_cast<unsigned long>(f.head.archGroupId));
        hx.events().CriticalEvent(kEventBadCopy, 0, 0);
        return amhx::kStatusBadCopy;
    }
    // One id that does not fit refuses the whole request. The message prints all seven as 64-bit
    // values, so the offending one shows uncut.
    if (!amhx::columns32(f.head.quadrelId, f.appId, f.archCopyId, f.jobId, f.clientId, f.appTypeId, f.instanceId)) {
        hx.log().DebugJob(tag, f.jobId,
                          "An id does not fit its column: quadrelId [%llu] appId [%llu] archCopyId [%llu] jobId [%lld] "
                          "clientId [%llu] appTypeId [%llu] instanceId [%llu].",
                          static_cast<unsigned long long>(f.head.quadrelId), static_cast<unsigned long long>(f.appId),
                          static_cast<unsigned long long>(f.archCopyId), static_cast<long long>(f.jobId),
                          static_cast<unsigned long long>(f.clientId),
                          static_cast<unsigned long long>(f.appTypeId), static_cast<unsigned long long>(f.instanceId));
        return amhx::archfilecreation::kStatusCreationFailed;
    }
    return 0;
}

// Replaces the type, checks the target and the resource id, exchanges the volume if asked, and
// only then creates the file. Each path sends one reply. After a failed check the return value is
// the outcome of sending, while a failed exchange or creation returns its own status.
int ArchiveManagerHX::createArchFile(ZKA_CreateArchiveFileReq110_t* request) {
    ZKA_CreateArchiveFileResp110_t reply;
    replaceFileType(request->fields);
    int status = amhx::archfilecreation::checkCreationTarget(*this, request->fields, true, kTag);
    if (status == 0) status = checkResourceId(*this, *request);
    if (status != 0) {
        reply.status = status;
        return sendRequestReply(&reply, sizeof(reply));
    }
    // The exchange comes before the creation, so a failure here ends the request with no archive
    // file made. reply.flags is passed by reference and keeps kVolumeExchanged for the final
    // reply, since fillReply does not touch it.
    if (request->fields.flags & amhx::archfilecreation::kRequestExchangeVolume) {
        if ((status = exchangeVolume(*this, *request, reply.flags)) != 0) {
            reply.status = status;
            sendRequestReply(&reply, sizeof(reply));
            return status;
        }
    }
    const amhx::archfilecreation::ArchFileCreationResult result = amhx::archfilecreation::createArchiveFile(
        *this, {&request->fields, request->cTime, request->rcId, request->extraValue, true});
    fillReply(reply, request->fields, result);
    reply.currPhysicalSize = result.physicalSize;
    reply.currLogicalSize = result.logicalSize;
    const int sent = sendRequestReply(&reply, sizeof(reply));
    // A failed creation outranks the outcome of sending; a sending error reaches the caller only
    // after a creation that succeeded.
    return result.status == 0 ? sent : result.status;
}

// Fills the caller's result instead of sending a reply, and does no volume exchange even if the
// request has that bit set. The result is reset first, so that nothing from an earlier use
// survives a refusal.
int ArchiveManagerHX::createArchFile(ZKA_CreateArchiveFileReq110_t* request, ZKA_CreateArchiveFileResp110_t& result) {
    result = ZKA_CreateArchiveFileResp110_t{};
    replaceFileType(request->fields);
    int status = amhx::archfilecreation::checkCreationTarget(*this, request->fields, true, kTag);
    if (status == 0) status = checkResourceId(*this, *request);
    if (status != 0) {
        result.status = status;
        return status;
    }
    const amhx::archfilecreation::ArchFileCreationResult created = amhx::archfilecreation::createArchiveFile(
        *this, {&request->fields, request->cTime, request->rcId, request->extraValue, true});
    fillReply(result, request->fields, created);
    result.currPhysicalSize = created.physicalSize;
    result.currLogicalSize = created.logicalSize;
    // This is a separate member from created.status, which fillReply has put into the result.
    return created.result;
}

int ArchiveManagerHX::createArchFile(ZKA_CreateArchiveFileReq100_t* request) {
    ZKA_CreateArchiveFileResp_t reply;
    replaceFileType(request->fields);
    if (int status = amhx::archfilecreation::checkCreationTarget(*this, request->fields, true, kTag); status != 0) {
        reply.status = status;
        return sendRequestReply(&reply, sizeof(reply));
    }
    // This request has no resource id or extra value, so both go in as 0, and the last member is
    // false where version 110 passes true.
    const amhx::archfilecreation::ArchFileCreationResult result =
        amhx::archfilecreation::createArchiveFile(*this, {&request->fields, request->cTime, 0, 0, false});
    fillReply(reply, request->fields, result);
    const int sent = sendRequestReply(&reply, sizeof(reply));
    return result.status == 0 ? sent : result.status;
}

// Serves the first version as a version-100 request whose cTime stays 0, which stands for the
// current time. The fields are copied, so the type replacement changes the copy and not the
// caller's request, though both share the name pointer.
int ArchiveManagerHX::createArchFile(ZKA_CreateArchiveFileReq_t* request) {
    ZKA_CreateArchiveFileReq100_t version100;
    version100.fields = request->fields;
    return createArchFile(&version100);
}
