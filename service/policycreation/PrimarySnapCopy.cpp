// The primary snapshot copy of a storage policy: created beside the primary
// copy, writing through its data path, and reported to the platform's audit.
#include <string>

#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/MMDataPath.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/MMMiscDB.h"
#include "catalog/values/SnapCopyAnswers.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMLibraryDB.h"
#include "platform/mm/ZKMMdrivePoolInfo.h"
#include "platform/process/COxLibrary.h"
#include "platform/seams/Seams.h"
#include "retention/aging/AMAgingRule.h"
#include "service/archfiles/AfileLookupMsgs.h"
#include "service/mediaagents/ZKMMDBCopyFailover.h"
#include "service/policycreation/CopyCreationRecords.h"

namespace {

constexpr const char* kTag = " ArchiveManagerHX::createPrimarySnapCopy";
constexpr const char* kDefaultName = "Primary Snap";
constexpr int kMaxNameCounter = 100;
using archmgr::catalog::values::kNoSnapCopy;
constexpr int kRefused = -1;
// Stands in for whatever code the rule's creation returned; that code is neither logged nor passed
// on.
constexpr int kRuleFailed = 1;
constexpr int kKeepNothing = 1;  // options bit: a rule of 0 days and 0 cycles
constexpr const char* kAuditLibrary = "VuVorodava";
constexpr const char* kAuditEntry = "auditForSnapCopyCreation";

using AuditEntry = int (*)(int, std::string, std::string, std::string);

// DB_NO_DATA when no copy of the policy has that name, DB_OK when one has, else the database's code.
int findCopyName(const std::string& name, int archGroupId, std::string& error) {
    // The null transaction keeps this lookup off the caller's transaction, unlike the reads in
    // createInTransaction.
    ArchGroupCopy copy(nullptr);
    copy.setIsolationType(4);
    // The quoted text is bound, so a name with a quote in it is matched as it stands.
    copy.setWhere("name = '%s' AND archGroupId = %d", name.c_str(), archGroupId);
    copy.setTop(1);
    const int rc = getOneRow(copy, false, -1, 0);
    if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) error = copy.getErrorStr(rc);
    return rc;
}

// Serves one creation. The order of steps matters: chooseName sets m_copyName before the copy is
// built, and createInTransaction fills m_dataPath, which readDrivePool and then audit rely on.
// Work inside the transaction goes through tran(), so the same code serves a caller's transaction
// and the object's own.
class PrimarySnapCopy {
public:
    PrimarySnapCopy(ArchiveManagerHX& hx, int archGroupId, int options, DBtran* caller)
        : m_hx(hx), m_archGroupId(archGroupId), m_options(options), m_caller(caller) {}

    int run(const std::string& askedName);

private:
    int checkNoSnapCopy();
    int chooseName(const std::string& askedName);
    int createInTransaction();
    int readDrivePool(CreateArchGroupCopyArgs_t& args);
    int createRule(int64_t copyId);
    int fail(int status);
    void audit(const std::string& name);
    EvDebug& log() { return m_hx.log(); }
    DBtran* tran() { return m_caller ? m_caller : &m_own; }

    ArchiveManagerHX& m_hx;
    int m_archGroupId;
    int m_options;
    // Null means that this object owns the transaction. Start, commit and rollback touch only
    // m_own, and only in that case; a caller's transaction is neither ended nor undone here.
    DBtran* m_caller;
    DBtran m_own;
    std::string m_copyName;
    MMDebug m_mmLog;
    MMDataPath_t m_dataPath{};
};

// Both checks come before the transaction is started, so a refusal there has nothing to roll back.
// The audit comes last and cannot change the result. With the object's own transaction the commit
// is done by then; with a caller's, the commit is still up to the caller.
int PrimarySnapCopy::run(const std::string& askedName) {
    if (int rc = checkNoSnapCopy(); rc != 0) return rc;
    if (int rc = chooseName(askedName); rc != 0) return rc;
    if (!m_caller) {
        if (int rc = m_own.startTran(); rc != 0) {
            log().Error(kTag, "Failed to start transaction. DB layer error[%d]", rc);
            return rc;
        }
    }
    // No rollback is needed here, since createInTransaction sends its failures through fail()
    // before returning.
    if (int rc = createInTransaction(); rc != 0) return rc;
    // The audit names the default name, not its numbered form.
    audit(askedName.empty() ? kDefaultName : askedName);
    return 0;
}

int PrimarySnapCopy::checkNoSnapCopy() {
    int snapCopyId = 0;
    const int rc = m_hx.getDefaultSnapCopy(m_archGroupId, snapCopyId);
    // The lookup's answer is read in reverse: its "none found" code is the good case, while 0
    // means a snapshot copy exists and the request is refused. Other codes go back to the caller
    // unchanged.
    if (rc == kNoSnapCopy) return 0;
    if (rc == 0) {
        log().Error(kTag, "Snap copy with id [%d] already exists for archGroupId [%d]", snapCopyId, m_archGroupId);
        return kRefused;
    }
    log().Error(kTag, "Failed to check if snap copy exists for archGroupId [%d]. Error[%d]", m_archGroupId, rc);
    return rc;
}

// An asked name is tried once and refused when taken, never altered. Only the default name gets a
// number added to find a free one.
int PrimarySnapCopy::chooseName(const std::string& askedName) {
    std::string error;
    if (!askedName.empty()) {
        const int rc = findCopyName(askedName, m_archGroupId, error);
        if (rc == zk::db::DB_NO_DATA) {
            m_copyName = askedName;
            return 0;
        }
        if (rc == zk::db::DB_OK) {
            log().Error(kTag, "Input copy name [%s] already exists. Please provide a different copy name",
                        askedName.c_str());
            return kRefused;
        }
        log().Error(kTag, "DB Error querying archGroupCopy table for name [%s] and archGroupId [%d]. Error[%d/%s]",
                    askedName.c_str(), m_archGroupId, rc, error.c_str());
        return rc;
    }
    std::string candidate = kDefaultName;
    // Counter 1 tests "Primary Snap", counter 2 tests "Primary Snap(1)", and so on. The limit is
    // checked after the lookup, so counter 101 still tests "Primary Snap(100)"; if that is taken
    // too, the creation is refused after 101 names.
    for (int counter = 1;; ++counter) {
        const int rc = findCopyName(candidate, m_archGroupId, error);
        if (rc == zk::db::DB_NO_DATA) {
            m_copyName = candidate;
            return 0;
        }
        if (rc != zk::db::DB_OK) {
            log().Error(kTag, "DB Error querying archGroupCopy table. Error[%d/%s]", rc, error.c_str());
            return rc;
        }
        if (counter > kMaxNameCounter) {
            log().Error(kTag, "Counter to check for duplicate copy name exceeds limit. Fail copy creation");
            return kRefused;
        }
        candidate = std::string(kDefaultName) + "(" + std::to_string(counter) + ")";
    }
}

// The steps build on each other: the primary copy leads to its data path, the path to the drive
// pool's media type and format, and these to the new copy, whose id the rule and the data path
// then need. A failure at one of them goes through fail(), so an own transaction does not keep a
// half-made copy.
int PrimarySnapCopy::createInTransaction() {
    // Read on the transaction in use: a caller's primary copy may not be committed yet.
    GetDefaultCopyArgsHX_t primaryArgs;
    primaryArgs.archGroupId = static_cast<uint64_t>(m_archGroupId);
    primaryArgs.tran = tran();
    GetDefaultCopyRetHX_t primary;
    // A successful call can still bring no copy, so an id below 1 is a failure too. Both cases
    // return kRefused; the lookup's own code appears only in the log.
    if (int rc = m_hx.getDefaultCopy(&primaryArgs, &primary); rc != 0 || primary.defaultCopy < 1) {
        log().Error(kTag, "Failed to retrieve Primary Copy Id for ArchGroupId[%d]. Error[%d]", m_archGroupId, rc);
        return fail(kRefused);
    }
    ZKMMDBCopyFailover failover(m_mmLog);
    // Fills m_dataPath from the primary copy. Everything below that names a drive pool, host
    // client or spare group takes it from there.
    if (int rc = failover.getActiveCandidate(static_cast<int>(primary.defaultCopy), m_dataPath, tran()); rc != 0) {
        log().Error(kTag, "Failed to retrieve default datapath for copyId[%lu]. Error[%d]",
                    static_cast<unsigned long>(primary.defaultCopy), rc);
        return fail(rc);
    }
    CreateArchGroupCopyArgs_t args;
    if (int rc = readDrivePool(args); rc != 0) return fail(rc);
    args.archGroupId = static_cast<uint64_t>(m_archGroupId);
    args.copyName = m_copyName;
    args.description = "Auto created Primary Snap Copy";
    args.type = 1;
    args.startTime = -zk::seams::nowSeconds();
    args.isActive = 1;
    args.isSnapCopy = 1;
    args.waitForIfOffline = 8;
    args.waitForIfBusy = 16;
    args.drivePoolId = static_cast<uint64_t>(m_dataPath.DrivePoolId);
    args.spareMediaGroupId = static_cast<uint64_t>(m_dataPath.SpareGroupId);
    args.tran = tran();
    CreateArchGroupCopyRet_t created;
    if (unsigned status = m_hx.createArchGroupCopy(&args, &created, "", false); status != 0) {
        log().Error(kTag, "Failed to create copy. Error[%d]", static_cast<int>(status));
        return fail(static_cast<int>(status));
    }
    if (int rc = createRule(created.archCopyId); rc != 0) return fail(rc);
    // Gives the new copy the same drive pool, host client and spare group as the primary's path.
    // Compression is passed as true only when the column holds exactly 1.
    if (int rc = failover.addCFCandidate(static_cast<int>(created.archCopyId), m_dataPath.DrivePoolId,
                                         m_dataPath.HostClientId, 1, m_dataPath.SpareGroupId,
                                         m_dataPath.IsHardwareCompressed == 1, tran());
        rc != 0) {
        log().Error(kTag, "Failed to add datapath for copy [%lu]. Error[%d]",
                    static_cast<unsigned long>(created.archCopyId), rc);
        return fail(rc);
    }
    // On a caller's transaction the rows stay uncommitted, and the caller decides whether they are
    // kept.
    if (m_caller) return 0;
    if (int rc = m_own.commitTran(); rc != 0) {
        log().Error(kTag, "Failed to commit transaction. DB layer error [%d]", rc);
        // A failed commit may leave the transaction active; fail() tests for that before it rolls
        // back.
        return fail(rc);
    }
    return 0;
}

// Needs m_dataPath filled. Takes the first entry of each of the pool's two lists, and a null list
// refuses the creation.
int PrimarySnapCopy::readDrivePool(CreateArchGroupCopyArgs_t& args) {
    ZKMMdrivePoolInfo pool(m_dataPath.DrivePoolId, 1);
    int count = 0;
    int* mediaTypes = pool.getDesiredMediaType(count);
    if (!mediaTypes) {
        log().Error(kTag, "Failed to retrieve desired media type for drivePoolId[%d].", m_dataPath.DrivePoolId);
        return kRefused;
    }
    args.desiredMediaTypeId = mediaTypes[0];
    // The list belongs to this method once returned, and it is released only after its first entry
    // has been copied out. The formats below follow the same order.
    ZKMMdrivePoolInfo::releaseDesiredMediaTypeList(mediaTypes);
    int* formats = pool.getRecordingFormats(count);
    if (!formats) {
        log().Error(kTag, "Failed to retrieve recording format for drivePoolId[%d].", m_dataPath.DrivePoolId);
        return kRefused;
    }
    args.recordingFormatId = formats[0];
    ZKMMdrivePoolInfo::releaseRecordingFormatList(formats);
    return 0;
}

// The lowest options bit alone decides: options 3 gives 0 cycles and 0 days, options 2 gives 4
// cycles and 30 days.
int PrimarySnapCopy::createRule(int64_t copyId) {
    const bool keepNothing = (m_options & kKeepNothing) != 0;
    AMAgingRule rule(static_cast<unsigned long>(copyId), tran());
    rule.setArchiverRetDays(0);
    rule.setCycles(keepNothing ? 0 : 4);
    rule.setDays(keepNothing ? 0 : 30);
    rule.setFlags(0);
    rule.setJobs(0);
    rule.setMinutesSinceDayStarts(0);
    // The same calendar as createBasicRetentionRule uses: months from the 1st, weeks from Friday,
    // years from January.
    rule.setMonthStart(1);
    rule.setWeekStart(5);
    rule.setYearStart(0);
    if (rule.createAgingRule() == 0) return 0;
    log().Error(kTag, "Cannot Create Aging Rule, Archive Group Copy [%lu]. Error [%d]",
                static_cast<unsigned long>(copyId), kRuleFailed);
    return kRuleFailed;
}

// Returns the status it was given, so callers can write return fail(rc). A rollback that fails is
// only logged and does not replace the first error.
int PrimarySnapCopy::fail(int status) {
    if (!m_caller && m_own.isActive() && m_own.rollbackTran() != 0)
        log().Error(kTag, "Failed to rollback transaction");
    return status;
}

// Reports on a best-effort basis. A failed library or client lookup is logged and leaves that name
// empty, and the entry is still called. If the platform library or its entry cannot be found, the
// report is dropped. The copy stands in each case.
void PrimarySnapCopy::audit(const std::string& name) {
    MMLibrary_t library;
    if (MMLibraryDB libraries(m_mmLog); libraries.getInfoByDrvPoolId(m_dataPath.DrivePoolId, library, nullptr) != 0) {
        log().Error(kTag, "Unable to get library name for drivepool id[%d]  due to error[%d] dberr[%d]",
                    m_dataPath.DrivePoolId, libraries.getErrorCode(), libraries.getDBError());
        // The record is not initialised above, so the name is cleared here to hand the audit an
        // empty text and not leftover bytes.
        library.aliasName[0] = '\0';
    }
    APP_Client_t client{};
    std::string mediaAgentName;
    if (MMMiscDB clients(m_mmLog); clients.getClientInfo(m_dataPath.HostClientId, client, nullptr) != 0)
        log().Error(kTag, "Unable to get client details for client id[%d] info due to error[%d] dberr[%d]",
                    m_dataPath.HostClientId, clients.getErrorCode(), clients.getDBError());
    else
        mediaAgentName = client.name;
    COxLibrary platformLibrary;
    if (COxError error = platformLibrary.Load(COxLibrary::GetLibraryNameForName(kAuditLibrary)); error.IsError()) {
        log().Error(kTag, "Failed to load VuVorodava with Error = %d", static_cast<int>(error.GetErrorCode()));
        return;
    }
    void* address = nullptr;
    // A null address counts as a failure even when no error is reported, because the pointer is
    // called below.
    if (COxError error = platformLibrary.GetAddress(kAuditEntry, address); error.IsError() || !address) {
        log().Error(kTag, "Failed to load auditForSnapCopyCreation with Error = %d",
                    static_cast<int>(error.GetErrorCode()));
        return;
    }
    // Nothing checks this cast. AuditEntry must match the exported function exactly, and because
    // it takes std::string by value, both libraries must agree on that type's layout.
    const auto auditEntry = reinterpret_cast<AuditEntry>(address);
    if (int rc = auditEntry(m_archGroupId, name, library.aliasName, mediaAgentName); rc != 0)
        log().Error(kTag, "Failed to audit the information for snap copy creation Error = %d", rc);
}

}  // namespace

// An empty copyName asks for the default name. A null tran makes the creation run and commit in a
// transaction of its own.
int ArchiveManagerHX::createPrimarySnapCopy(int archGroupId, int options, std::string copyName, DBtran* tran) {
    return PrimarySnapCopy(*this, archGroupId, options, tran).run(copyName);
}
