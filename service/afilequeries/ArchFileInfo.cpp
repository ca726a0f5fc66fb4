// The whole catalogue row of one archive file with the row of its application.
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/JobArchFileRecords.h"

using amhx::idValue;

// Reads two tables in turn: the archive file by id and quadrelId together, then the application
// that the appId of the found row points to. A missing archive file and a failed read of it both
// return 2, and only the log tells them apart, while the application read hands its own database
// code back. When that second read fails, ret->afile is already filled. The caller's transaction
// is given to the first read only.
int ArchiveManagerHX::getArchFileInfo(GetArchFileInfoArgs_t* args, GetArchFileInfoRet_t* ret) {
    constexpr const char* kTag = "ArMgrHX::getArchFileInfo";
    constexpr int kNoArchFile = 2;
    ArchFile afiles(args->tran);
    amhx::readOutsideTran(afiles, args->tran);
    afiles.setWhere("id = %lld and quadrelId = %lld", idValue(args->archFileId), idValue(args->quadrelId));
    int rc = getOneRow(afiles, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        if (rc != zk::db::DB_NO_DATA)
            log().Debug(kTag, "Error retriving archFile [%lu] Quadrel [%lu]: %s",
                        static_cast<unsigned long>(args->archFileId), static_cast<unsigned long>(args->quadrelId),
                        afiles.getErrorStr(rc));
        return kNoArchFile;
    }
    ret->afile = *afiles.getDataPtr();
    APP_Application apps(nullptr);
    apps.setWhere("id = %d", ret->afile.appId);
    rc = getOneRow(apps, false, -1, 0);
    if (rc == zk::db::DB_OK) {
        ret->app = *apps.getDataPtr();
        return 0;
    }
    if (rc != zk::db::DB_NO_DATA)
        log().Debug(kTag, "Error retriving record for Application [%d]: %s", ret->afile.appId, apps.getErrorStr(rc));
    return rc;
}
