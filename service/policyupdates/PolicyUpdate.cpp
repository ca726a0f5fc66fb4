// The update of a storage policy's own settings: the incremental and log
// pairings are checked first, a changed incremental pairing waits for the
// policy's backup jobs, a changed log pairing reaches the policy's subclients,
// a changed number of streams re-creates the streams of every copy that
// follows it, and the policy row is written back whole, all in one transaction
// (the caller's, or one of the update's own).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Db/Proc/ReplicateLogArchGroup.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/Bits32.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/ColumnText.h"
#include "catalog/values/CopyFlags.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "service/common/WholeLineLog.h"
#include "service/policycreation/CopyStreamRecords.h"
#include "service/policyupdates/PolicyUpdateRecords.h"

namespace {

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

constexpr const char* kTag = "ArMgrHX::updateArchGroup";

enum Status : int {
    kFailed = 2,
    kIncrementalHasPartner = 4,
    kAlreadyPartner = 5,
    kBadLogPolicy = 228,
    kJobsRunning = -1,
};

// Policy flag: the policy's default copy is a shared copy that copies of other
// policies write to (their destMediaCopyId).
constexpr int kSharedCopyPolicy = 0x4000;
// Copy flag: the copy keeps its own number of streams.
using archmgr::catalog::values::kOwnStreamCount;
// Stream flags of a copy that writes to the shared copy.
constexpr uint64_t kWritesToSharedCopy = 2;

using amhx::bits32;
using amhx::idValue;
// A stored 32-bit column against a 64-bit argument, the column sign-extended.
bool differs(int32_t stored, uint64_t given) { return static_cast<int64_t>(stored) != static_cast<int64_t>(given); }

// The partners the update writes, as their rows give their ids: a proposed id
// is looked up whole, so that one too wide for its column names no policy.
struct Partners {
    int32_t incrSP = 0;
    int32_t logSP = 0;
};

// One partner kind of a policy (incremental or log). The partner proposed must
// have no partner of that kind itself, and the policy must not already be
// another policy's partner of that kind.
struct Pairing {
    uint64_t UpdateArchGroupArgs_t::*proposed;
    int32_t Partners::*found;
    int32_t ArchGroup_t::*column;
    const char* partneredByWhere;
    int partnerHasPartnerStatus;
    const char* partnerHasPartnerLine;  // proposed partner, policy
    const char* alreadyPartnerLine;     // policy
    bool selfRefused;                   // the policy may not be its own partner
};

const Pairing kPairings[] = {
    {&UpdateArchGroupArgs_t::incrSP, &Partners::incrSP, &ArchGroup_t::incrSP, "incrSP = %lld", kIncrementalHasPartner,
     "Can't use the full SP [%lu] as an incremental SP for SP [%lu]", "Can't change the incr SP [%lu] into a full SP ",
     false},
    {&UpdateArchGroupArgs_t::logSP, &Partners::logSP, &ArchGroup_t::logSP, "logSP = %lld", kBadLogPolicy,
     "Can't use the SP [%lu] as an log SP for SP [%lu]", "Can't change the log SP [%lu] into a full SP ", true},
};

// A copy whose streams are re-created, with its number of streams.
struct CopyStreams {
    int archGroupId;
    int copyId;
    int streams;
};

// The stored form of a secret for a fixed-width column: enciphered, or empty
// for an empty secret. False when it cannot be enciphered or its stored form
// would not fit whole (a cut form could never be deciphered).
template <size_t N>
bool storeEnciphered(char (&column)[N], const std::string& clear) {
    std::string stored;
    if (!clear.empty() && ZKPassword::encrypt(clear, stored) != ZKPassword::kOk) return false;
    if (stored.size() >= N) return false;
    amhx::copyText(column, stored);
    return true;
}

class PolicyUpdate {
public:
    PolicyUpdate(ArchiveManagerHX& hx, const UpdateArchGroupArgs_t& args, UpdateArchGroupRet_t* ret, DBtran* tran)
        : m_log(hx.log()), m_hx(hx), m_args(args), m_ret(ret), m_tran(tran), m_policy(tran) {}

    int run();

private:
    int fail(int status, const char* format, ...) __attribute__((format(printf, 3, 4)));
    unsigned long policyId() const { return static_cast<unsigned long>(m_args.archGroupId); }
    ArchGroup_t& row() { return *m_policy.getDataPtr(); }

    int checkPairings();
    int checkPairing(const Pairing& pairing);
    int readPolicy();
    int incrementalChange();
    int logChange();
    int handBackName();
    int streams();
    int copiesToRecreate(std::vector<CopyStreams>& copies);
    int recreateStreams(const std::vector<CopyStreams>& copies);
    int fillRow();
    int extensionTimeStamp();
    int writeRow();

    EvDebug& m_log;
    ArchiveManagerHX& m_hx;
    const UpdateArchGroupArgs_t& m_args;
    UpdateArchGroupRet_t* m_ret;
    DBtran* m_tran;
    ArchGroup m_policy;  // the policy row, read whole and written back whole
    Partners m_partners;
};

int PolicyUpdate::fail(int status, const char* format, ...) {
    va_list args;
    va_start(args, format);
    amhx::common::logWholeLine(m_log, kTag, format, args);
    va_end(args);
    return status;
}

int PolicyUpdate::run() {
    for (auto step : {&PolicyUpdate::checkPairings, &PolicyUpdate::readPolicy, &PolicyUpdate::incrementalChange,
                      &PolicyUpdate::logChange, &PolicyUpdate::handBackName, &PolicyUpdate::streams,
                      &PolicyUpdate::fillRow, &PolicyUpdate::extensionTimeStamp, &PolicyUpdate::writeRow})
        if (int rc = (this->*step)(); rc != 0) return rc;
    return 0;
}

int PolicyUpdate::checkPairings() {
    for (const Pairing& pairing : kPairings)
        if (m_args.*pairing.proposed != 0)
            if (int status = checkPairing(pairing); status != 0) return status;
    return 0;
}

int PolicyUpdate::checkPairing(const Pairing& pairing) {
    const uint64_t proposed = m_args.*pairing.proposed;
    ArchGroup partner(m_tran);
    partner.setWhere("id = %lld", idValue(proposed));
    if (int rc = getOneRow(partner, false, -1, 0); rc != DB_OK)
        return fail(kFailed, "Database error: %s", partner.getErrorStr(rc));
    if (partner.getDataPtr()->*pairing.column != 0)
        return fail(pairing.partnerHasPartnerStatus, pairing.partnerHasPartnerLine,
                    static_cast<unsigned long>(proposed), policyId());
    m_partners.*pairing.found = partner.getDataPtr()->id;
    ArchGroup partneredBy(m_tran);
    partneredBy.setWhere(pairing.partneredByWhere, idValue(m_args.archGroupId));
    int state = 0;
    const int rc = getNextRow(partneredBy, &state, -1, 0);
    partneredBy.closeCursor();
    if (rc == DB_OK) return fail(kAlreadyPartner, pairing.alreadyPartnerLine, policyId());
    if (rc != DB_NO_DATA) return fail(kFailed, "Database error: %s", partneredBy.getErrorStr(rc));
    if (pairing.selfRefused && proposed == m_args.archGroupId)
        return fail(kBadLogPolicy, "Can't use the same SP [%lu] as an log SP.", policyId());
    return 0;
}

int PolicyUpdate::readPolicy() {
    m_policy.setWhere("id = %lld", idValue(m_args.archGroupId));
    if (int rc = getOneRow(m_policy, false, -1, 0); rc != DB_OK)
        return fail(kFailed, "Error opening archive group table cursor for AG [%lu]: %s", policyId(),
                    m_policy.getErrorStr(rc));
    return 0;
}

// A new incremental pairing would split the backup cycles of running jobs.
int PolicyUpdate::incrementalChange() {
    if (!differs(row().incrSP, m_args.incrSP)) return 0;
    bool running = false;
    if (!ZKManageDBForJM::areBackupJobsRunningForArchGroup(m_args.archGroupId, running, nullptr, false, 0, nullptr))
        return fail(kJobsRunning, "Failed to check if jobs are running for storage policy [%lu].", policyId());
    if (running)
        return fail(kJobsRunning, "Jobs are running for storage policy [%lu]. Change incremental is not allowed.",
                    policyId());
    return 0;
}

// The policy's subclients take a changed log policy (a missing answer row is success).
int PolicyUpdate::logChange() {
    if (!differs(row().logSP, m_args.logSP)) return 0;
    ReplicateLogArchGroup replicate(m_tran);
    replicate.setValues(row().id, m_partners.logSP, row().logSP);
    int state = 0;
    const int rc = getNextRow(replicate, &state, -1, 0);
    const int errorCode = replicate.getDataPtr()->o_errorCode;
    replicate.closeCursor();
    if ((rc != DB_OK && rc != DB_NO_DATA) || errorCode != 0)
        return fail(kFailed,
                    "Error to update log storage policy[%lu] in APP_Application table for data storage policy "
                    "[%lu]: %s : %d : %d",
                    static_cast<unsigned long>(m_args.logSP), policyId(), replicate.getErrorStr(rc), rc, errorCode);
    return 0;
}

int PolicyUpdate::handBackName() {
    if (m_ret) m_ret->name = row().name;
    return 0;
}

int PolicyUpdate::streams() {
    if (m_args.maxStreams == 0 || !differs(row().maxStreams, m_args.maxStreams)) return 0;
    std::vector<CopyStreams> copies;
    if (int rc = copiesToRecreate(copies); rc != 0) return rc;
    return recreateStreams(copies);
}

// A shared-copy policy: its default copy, then every copy that writes to it,
// all with the policy's new number. Otherwise the policy's copies, each with
// the new number unless it keeps its own. 0 or the scan's database code.
int PolicyUpdate::copiesToRecreate(std::vector<CopyStreams>& copies) {
    const bool shared = row().flags & kSharedCopyPolicy;
    const int streams = bits32(m_args.maxStreams);
    ArchGroupCopy scan(m_tran);
    if (shared) {
        copies.push_back({row().id, row().defaultCopy, streams});
        scan.setWhere("destMediaCopyId = %d", row().defaultCopy);
    } else {
        scan.setWhere("archGroupId = %d", row().id);
    }
    int state = 0;
    int rc;
    while ((rc = getNextRow(scan, &state, -1, 0)) == DB_OK) {
        const ArchGroupCopy_t& copy = *scan.getDataPtr();
        const bool ownCount = !shared && (copy.flags & kOwnStreamCount);
        copies.push_back({copy.archGroupId, copy.id, ownCount ? copy.maxStreamNum : streams});
    }
    scan.closeCursor();
    return rc == DB_NO_DATA ? 0 : rc;
}

// Streams made for earlier copies stay in the transaction when a later one fails.
int PolicyUpdate::recreateStreams(const std::vector<CopyStreams>& copies) {
    const bool shared = row().flags & kSharedCopyPolicy;
    CreateArchStreamArgs_t request;
    request.tran = m_tran;
    for (const CopyStreams& copy : copies) {
        const bool isDefault = copy.copyId == row().defaultCopy;
        request.archGroupId = copy.archGroupId;
        request.copyId = copy.copyId;
        request.isDefaultCopy = isDefault ? 1 : 0;
        request.maxStream = copy.streams;
        if (shared) {
            request.flags = isDefault ? 0 : kWritesToSharedCopy;
            request.gacpCopyId = row().defaultCopy;
        }
        if (int rc = m_hx.createArchStream(&request, nullptr); rc != 0) return rc;
    }
    return 0;
}

int PolicyUpdate::fillRow() {
    ArchGroup_t& r = row();
    r.incrSP = m_partners.incrSP;
    r.logSP = m_partners.logSP;
    if (!m_args.name.empty()) amhx::copyText(r.name, m_args.name);
    if (m_args.setDescription) {
        std::free(r.description);
        r.description = strdup(m_args.description.c_str());
    }
    if (m_args.maxStreams != 0) r.maxStreams = bits32(m_args.maxStreams);
    r.SIBlockSizeKB = bits32(m_args.SIBlockSizeKB);
    r.AuxCopyAlertGB = bits32(m_args.AuxCopyAlertGB);
    r.AuxCopyAlertDays = bits32(m_args.AuxCopyAlertDays);
    r.flags = bits32(m_args.flags);
    r.TimeZoneType = bits32(m_args.TimeZoneType);
    amhx::copyText(r.TimeZone, m_args.TimeZone);
    if (!storeEnciphered(r.mediaPassword, m_args.mediaPassword))
        return fail(kFailed, "Failed to store the enciphered media password of storage policy [%lu]", policyId());
    return 0;
}

// The protected copy binds the time stamp to this policy.
int PolicyUpdate::extensionTimeStamp() {
    ArchGroup_t& r = row();
    const int32_t stamp = m_args.subclientExtensionTimeStamp;
    if (stamp == 0 || stamp <= r.SubclientExtensionTimeStamp) return 0;
    r.SubclientExtensionTimeStamp = stamp;
    const std::string bound = std::to_string(r.id) + ":" + std::to_string(stamp);
    if (!storeEnciphered(r.SubclientExtensionTimeStampEncrypted, bound))
        return fail(kFailed, "Failed to protect the subclient extension time stamp of storage policy [%lu]",
                    policyId());
    return 0;
}

int PolicyUpdate::writeRow() {
    if (m_ret) m_ret->defaultCopy = row().defaultCopy;
    if (int rc = m_policy.rowUpdate(nullptr); rc != DB_OK)
        return fail(kFailed, "Error updating row in archGroup table for AG [%lu]: %s", policyId(),
                    m_policy.getErrorStr(rc));
    return 0;
}

}  // namespace

int ArchiveManagerHX::updateArchGroup(UpdateArchGroupArgs_t* args, UpdateArchGroupRet_t* ret) {
    amhx::CallerOrOwnTran tran(args->tran);
    if (int rc = tran.start(); rc != DB_OK) {
        log().Debug(kTag, "Error starting transaction in ArMgrHX::updateArchGroup(): %s", tran.errorText(rc));
        return rc;
    }
    if (int status = PolicyUpdate(*this, *args, ret, tran.get()).run(); status != 0) {
        tran.rollback();
        return status;
    }
    if (int rc = tran.commit(); rc != DB_OK) {
        log().Debug(kTag, "Error committing transaction in ArMgrHX::updateArchGroup(): [%d, %s]", rc,
                    tran.errorText(rc));
        return rc;
    }
    return 0;
}
