// A new storage policy row, after its name is found free and the incremental
// and log storage policies it names are found to exist. The check and the
// insert run in one transaction: the caller's, or one of the creation's own.
#include <cstring>

#include "Db/Tbl/archGroup.h"
#include "catalog/access/Bits32.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/ColumnText.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/policycreation/PolicyRowRecords.h"

using amhx::kStatusFailed;

namespace {

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

constexpr int kStatusNoIncrementalPolicy = 4;
constexpr int kStatusBadLogPolicy = 228;
constexpr int kDefaultBlockSizeKB = 128;
constexpr int kOrdinaryPolicy = 1;

// What the look-up of the name and the two named policies found: the ids of
// the named policies as their rows give them, 0 when not found.
struct PolicyChecks {
    bool nameTaken = false;
    int incrSP = 0;
    int logSP = 0;
    bool logHasLogPolicy = false;
};

using amhx::bits32;
using amhx::idValue;

// Reads the rows bearing the new name or the ids of the two named policies
// (looked up whole: an id too wide for its column names no policy): the
// fetch's final code (100 when every row was seen).
int checkNamedPolicies(ArchGroup& policies, const CreateArchGroupArgs_t& args, PolicyChecks& found) {
    const long long incrSP = idValue(args.incrSP), logSP = idValue(args.logSP);
    policies.setWhere("id in (%lld,%lld) OR name = '%s'", incrSP, logSP, args.name.c_str());
    int state = 0;
    int rc;
    while ((rc = getNextRow(policies, &state, -1, 0)) == DB_OK) {
        const ArchGroup_t& row = *policies.getDataPtr();
        if (std::strcmp(row.name, args.name.c_str()) == 0) {
            found.nameTaken = true;
            break;
        }
        if (incrSP != 0 && row.id == incrSP) found.incrSP = row.id;
        if (logSP != 0 && row.id == logSP) {
            if (row.logSP > 0) {
                found.logHasLogPolicy = true;
                break;
            }
            found.logSP = row.id;
        }
    }
    policies.closeCursor();
    return rc;
}

void fillRow(ArchGroup_t& row, const CreateArchGroupArgs_t& args, const PolicyChecks& found) {
    amhx::copyText(row.name, args.name);
    row.description = strdup(args.description.c_str());
    row.maxStreams = bits32(args.maxStreams);
    row.type = args.type == 0 ? kOrdinaryPolicy : bits32(args.type);
    row.incrSP = found.incrSP;
    row.SIBlockSizeKB = args.SIBlockSizeKB == 0 ? kDefaultBlockSizeKB : bits32(args.SIBlockSizeKB);
    row.AuxCopyAlertGB = bits32(args.AuxCopyAlertGB);
    row.AuxCopyAlertDays = bits32(args.AuxCopyAlertDays);
    row.flags = bits32(args.flags);
    row.TimeZoneType = bits32(args.TimeZoneType);
    amhx::copyText(row.TimeZone, args.TimeZone);
    row.logSP = found.logSP;
}

// The checks and the insert on the given transaction: 0 or the status.
int checkAndInsert(ArchiveManagerHX& hx, const CreateArchGroupArgs_t& args, CreateArchGroupRet_t& ret,
                   DBtran* tran) {
    ArchGroup policies(tran);
    PolicyChecks found;
    const int rc = checkNamedPolicies(policies, args, found);
    if (found.nameTaken) return amhx::kStatusNameTaken;
    if (found.logHasLogPolicy) {
        hx.log().debug("ArMgrHX::createArchGroup(): Selected logSP [%lu] is invalid because same LogSP already "
                       "configured with other LogSP.",
                       static_cast<unsigned long>(args.logSP));
        return kStatusBadLogPolicy;
    }
    if (rc != DB_NO_DATA) {
        hx.log().debug("ArMgrHX::createArchGroup failed retrieving row in archGroupTbl: %s", policies.getErrorStr(rc));
        return kStatusFailed;
    }
    if (args.incrSP != 0 && found.incrSP == 0) {
        hx.log().debug("ArMgrHX::createArchGroup(): incrSP [%lu] does not exists.",
                       static_cast<unsigned long>(args.incrSP));
        return kStatusNoIncrementalPolicy;
    }
    if (args.logSP != 0 && found.logSP == 0) {
        hx.log().debug("ArMgrHX::createArchGroup(): logSP [%lu] does not exists.",
                       static_cast<unsigned long>(args.logSP));
        return kStatusBadLogPolicy;
    }
    ArchGroup_t row;
    fillRow(row, args, found);
    ArchGroup insert(tran);
    insert.setValues(&row);
    if (int inserted = insert.rowInsert(true); inserted != DB_OK) {
        ret.errorText = insert.getErrorStr(inserted);
        hx.log().debug("Error inserting row in ArMgrHX::createArchGroup: %s", ret.errorText.c_str());
        return kStatusFailed;
    }
    ret.archGroupId = insert.getDataPtr()->id;
    return 0;
}

}  // namespace

int ArchiveManagerHX::createArchGroup(CreateArchGroupArgs_t* args, CreateArchGroupRet_t* ret) {
    if (args->name.empty()) {
        log().debug("ArMgr::createArchGroup() failed: input storage policy name is empty");
        return kStatusFailed;
    }
    amhx::CallerOrOwnTran tran(args->tran);
    if (int rc = tran.start(); rc != DB_OK) {
        log().debug("Error starting transaction in ArMgrHX::createArchGroup() - %s", tran.errorText(rc));
        return kStatusFailed;
    }
    CreateArchGroupRet_t unused;
    if (int status = checkAndInsert(*this, *args, ret ? *ret : unused, tran.get()); status != 0) {
        tran.rollback();
        return status;
    }
    if (int rc = tran.commit(); rc != DB_OK) {
        log().debug("Error committing transaction in ArMgrHX::createArchGroup() - [%d, %s]", rc, tran.errorText(rc));
        return rc;
    }
    return 0;
}
