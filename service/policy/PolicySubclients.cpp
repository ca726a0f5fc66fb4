// Subclients with data on a policy, subclients a copy has to hold, the policy
// and copy of a media group, and the ER policies.
#include <set>

#include "Db/Cursor/archAppListByAGC.h"
#include "Db/Tbl/archFile.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archStream.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/policy/PolicyLookupRecords.h"

using amhx::columns32;
using amhx::idValue;
using amhx::kIsolationNoTran;
using amhx::readOutsideTran;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
// Answers four separate look-ups between policies, copies, subclients and media groups, each with
// a cursor of its own. They differ in how they report an empty result, which callers have to know:
// the subclients of a policy give the special status 48, the media-group look-up gives DB_NO_DATA,
// and the other two return 0 with nothing added to the list.
constexpr int kPolicyWithoutArchiveFiles = 48;
constexpr int kStreamFlagNotForLookup = 2;
constexpr int kERPolicyType = 2;
}  // namespace

// Collects the distinct appId values of the policy's archive files. Files with appId 7, 3 and 7
// add 3 and 7, in ascending order, because the set both sorts and drops duplicates.
int ArchiveManagerHX::getAppNumsInArchGroup(GetAppNumsInAgroupArgs_t* args, GetAppNumsInAgroupRet_t* ret) {
    constexpr const char* kTag = "ArchiveManagerHX::getAppNumsInArchGroup";
    const unsigned long policyId = static_cast<unsigned long>(args->archGroupId);
    ArchFile files(args->tran);
    readOutsideTran(files, args->tran);
    files.setWhere("archGroupId = %lld", idValue(args->archGroupId));
    int rc = files.openCursor();
    // DB_NO_DATA on opening is let through, so that it meets the same test as an empty first fetch
    // below.
    if (rc != DB_OK && rc != DB_NO_DATA) {
        log().Debug(kTag, "Error opening cursor for SP [%lu]: [%s]", policyId, files.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    if (rc == DB_OK) rc = files.fetchCursor(false);
    if (rc == DB_NO_DATA) return kPolicyWithoutArchiveFiles;
    if (rc != DB_OK) {
        log().Debug(kTag, "Error fetching cursor for SP [%lu]: [%s]", policyId, files.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    std::set<uint64_t> apps;
    // The first row was already fetched by the check for an empty policy, so it is inserted before
    // the next fetch; a plain while loop would lose it.
    do {
        apps.insert(static_cast<uint64_t>(static_cast<int64_t>(files.getDataPtr()->appId)));
    } while ((rc = files.fetchCursor(false)) == DB_OK);
    files.closeCursor();
    if (rc != DB_NO_DATA) {
        log().Debug(kTag, "Error fetching cursor for SP [%lu]: [%s]", policyId, files.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    // Reached only after a complete read, so a failure part-way adds nothing to the caller's list.
    // Ids already in that list stay.
    ret->appIds.insert(ret->appIds.end(), apps.begin(), apps.end());
    return 0;
}

int ArchiveManagerHX::getAppListByAGC(GetAppListByAGCArgs_t* args, GetAppListByAGCRet_t* ret) {
    ArchAppListByAGC apps(nullptr);
    apps.setIsolationType(kIsolationNoTran);
    // Ids too wide for their columns name no policy: no applications.
    const auto ids = columns32(args->archGroupId, args->archGroupCopyId);
    if (!ids) return 0;
    apps.setValues((*ids)[0], (*ids)[1]);
    int state = 0;
    int rc;
    while ((rc = getNextRow(apps, &state, -1, 0)) == DB_OK) ret->apps.push_back(*apps.getDataPtr());
    if (rc == DB_NO_DATA) return 0;
    log().Debug("ArMgrHX::getAppListByAGC", "Failed to retrieve applications for archGroup [%lu] copy [%lu]: %s",
                static_cast<unsigned long>(args->archGroupId), static_cast<unsigned long>(args->archGroupCopyId),
                apps.getErrorStr(rc));
    return rc;
}

int ArchiveManagerHX::getArchGroupCopyByMedGrp(GetAGCByMedGrpArgs_t* args, GetAGCByMedGrpRet_t* ret) {
    ArchStream streams(args->tran);
    readOutsideTran(streams, args->tran);
    // Streams with bit 2 set in flags are passed over: flags of 2 or 3 are excluded, 0, 1 or 4 are
    // accepted.
    streams.setWhere("mediaGroupId = %lld and (flags & %d) = 0", idValue(args->mediaGroupId), kStreamFlagNotForLookup);
    streams.setTop(1);
    int rc = getOneRow(streams, false, -1, 0);
    if (rc == DB_OK) {
        // ret is checked only once a row is found; without one it is not touched and the database
        // code is returned.
        if (!ret) {
            log().Debug("ArMgrHX::getArchGroupCopyByMedGrp", "Invalid return structure pointer");
            return -1;
        }
        ret->archGroupId = streams.getDataPtr()->archGroupId;
        ret->archGroupCopyId = streams.getDataPtr()->archGroupCopyId;
        return 0;
    }
    if (rc != DB_NO_DATA)
        log().Debug("ArMgrHX::getArchGroupCopyByMedGrp", "Error retrieving archStream for mediaGroupId [%lld]: [%s]",
                    idValue(args->mediaGroupId), streams.getErrorStr(rc));
    // DB_NO_DATA is passed on without a log line, so the caller can tell a media group without a
    // matching stream from a failed read.
    return rc;
}

// The list is emptied first, but a read that fails part-way leaves the ids found until then in it,
// so the status must be checked before use.
int ArchiveManagerHX::getERArchGroupList(std::vector<int>& archGroupIds, DBtran* tran) {
    archGroupIds.clear();
    ArchGroup policies(tran);
    readOutsideTran(policies, tran);
    policies.setWhere("type = %d", kERPolicyType);
    int state = 0;
    int rc;
    while ((rc = getNextRow(policies, &state, -1, 0)) == DB_OK) archGroupIds.push_back(policies.getDataPtr()->id);
    if (rc == DB_NO_DATA) return 0;
    log().Debug("ArMgrHX::getERArchGroupList", "%s", policies.getErrorStr(rc));
    m_event.CriticalEvent(amhx::kEventPolicyReadFailed, 0, 0);
    return amhx::kStatusFailed;
}
