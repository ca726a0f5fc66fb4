// The type and the catalogue entry of one archive file.
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/archfiles/AfileLookupMsgs.h"

using amhx::idValue;

namespace {
// Both look-ups read one archive file row by its ids and answer the peer with a reply record. The
// data type look-up also matches the archive group and reports the database result itself, while
// the info look-up reduces a failed read to kStatusFailed. The info look-up has two layers: the
// overload with a response parameter only fills it, and the request-only overload calls that one,
// sends the result and then releases the entry's texts. A caller that uses the filling overload
// directly therefore has to release the entry itself.
constexpr const char* kDataTypeTag = "AMHX::getArchFileDataType";
constexpr const char* kInfoTag = "AMHX::getArchFileInfo";
}  // namespace

int ArchiveManagerHX::getArchFileDataType(GetAfileDataTypeArgs_t* args, GetAfileDataTypeRet_t*) {
    const ArchiveFileIdMsg_t& key = args->afile;
    ZKA_GetAfileDataTypeResp_t reply;
    ArchFile afile(nullptr);
    afile.setIsolationType(amhx::kIsolationNoTran);
    // All three ids must match, so a correct file id under another archive group counts as no row
    // and takes the error branch below.
    afile.setWhere("id = %lld and archGroupId = %lld and quadrelId = %lld", idValue(key.archFileId),
                   idValue(key.archGroupId), idValue(key.quadrelId));
    const int rc = getOneRow(afile, false, -1, 0);
    if (rc == zk::db::DB_OK) {
        reply.dataType = afile.getDataPtr()->fileType;
        if (diagnosticLogging > 0)
            log().Debug(kDataTypeTag, "Got dataType [%d] for archFile [%lu] archGroup [%lu] quadrel [%lu]",
                        afile.getDataPtr()->fileType, static_cast<unsigned long>(key.archFileId),
                        static_cast<unsigned long>(key.archGroupId), static_cast<unsigned long>(key.quadrelId));
    } else {
        log().Debug(kDataTypeTag, "Error retrieving archFile [%lu] archGroup [%lu] quadrel [%lu]: [%s]",
                    static_cast<unsigned long>(key.archFileId), static_cast<unsigned long>(key.archGroupId),
                    static_cast<unsigned long>(key.quadrelId), afile.getErrorStr(rc));
        // The peer gets the raw database result here, DB_NO_DATA included. On success the status
        // is not written and keeps the record's initial value.
        reply.status = rc;
    }
    // The result of the send is not looked at: the method returns the outcome of the read, whether
    // or not the reply went out.
    sendRequestReply(&reply, sizeof(reply));
    return rc;
}

int ArchiveManagerHX::getArchFileInfo(ZKA_GetAfileInfoReq_t* req, ZKA_GetAfileInfoResp_t& resp) {
    // The text pointers are cleared before anything can fail, because the request-only overload
    // sends and releases the entry even after a failed read, when nothing has been copied into it.
    resp.entry.name = resp.entry.objName = resp.entry.thirdText = nullptr;
    ArchFile afile(nullptr);
    afile.setIsolationType(amhx::kIsolationNoTran);
    afile.setWhere("id = %lld and quadrelId = %lld", idValue(req->archFileId), idValue(req->quadrelId));
    const int rc = getOneRow(afile, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Debug(kInfoTag, "Error retriving archFile [%lu] quadrel [%lu]: %s",
                    static_cast<unsigned long>(req->archFileId), static_cast<unsigned long>(req->quadrelId),
                    afile.getErrorStr(rc));
        resp.status = amhx::kStatusFailed;
        return amhx::kStatusFailed;
    }
    // The entry goes out with its texts or, when they cannot be copied, with none.
    resp.status = copyAfileInfoListEl(&resp.entry, afile.getDataPtr()) ? amhx::kStatusFailed : 0;
    if (resp.status == 0 && diagnosticLogging > 0)
        log().Debug(kInfoTag, "Got archFile [%lu] quadrel [%lu]", static_cast<unsigned long>(req->archFileId),
                    static_cast<unsigned long>(req->quadrelId));
    return static_cast<int>(resp.status);
}

int ArchiveManagerHX::getArchFileInfo(ZKA_GetAfileInfoReq_t* req) {
    ZKA_GetAfileInfoResp_t reply;
    const int status = getArchFileInfo(req, reply);
    sendRequestReply(&reply, sizeof(reply));
    // The entry refers to its texts by pointer, so they have to live until the send has returned.
    // The release runs for failed look-ups as well.
    freeAfileInfoListEl(&reply.entry);
    return status;
}
