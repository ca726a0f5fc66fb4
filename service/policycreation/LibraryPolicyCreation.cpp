/*
 * Puts the stages of a library's policy creation in order and holds the steps that the
 * disaster-recovery work and the library passes share. The shared steps build on each other:
 * setCopyTarget fills the one copy request, createCopy sends it and yields the new copy's id,
 * readDrivePool finds the hosts, and addDataPath joins the copy to the drive pool through them.
 * Status codes travel back unchanged, 0 meaning success.
 */
#include "service/policycreation/LibraryPolicyCreation.h"

#include <utility>

#include "Db/Proc/MMS2GetDrivePoolInfo.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "service/mediaagents/ZKMMDBCopyFailover.h"
#include "service/policycreation/StoragePolicyExports.h"

namespace amhx::policycreation {

namespace {
constexpr int kLastUncompressedMediaType = 20000;
constexpr int kNdmpDrivePool = 3;
constexpr int kDefaultDataPath = 1;
constexpr uint64_t kCopyType = 1;
constexpr uint64_t kNewCopyFlags = 0x4200;
}  // namespace

// m_hardwareCompression is worked out from m_req because request has been moved from by then,
// which relies on m_req being declared earlier in the class. Media type 10001 gives false, 20000
// true and 20001 false.
LibraryPolicyCreation::LibraryPolicyCreation(ArchiveManagerHX& hx, LibraryPolicyRequest request)
    : m_hx(hx),
      m_req(std::move(request)),
      m_hardwareCompression(m_req.mediaType != kMagneticDisk && m_req.mediaType <= kLastUncompressedMediaType) {
    m_policy.tran = m_req.tran;
    m_copy.tran = m_req.tran;
}

int LibraryPolicyCreation::run() {
    if (int rc = runDisasterRecoveryWork(); rc != 0) return rc;
    // A run for disaster recovery alone ends here, so the subclient association is skipped too,
    // even when its flag is set.
    if (m_req.drOnly) return 0;
    if (int rc = runLibraryPasses(); rc != 0) return rc;
    if (!(m_req.flags & kSpAssociateMediaAgentSubclient)) return 0;
    return associateMediaAgentSubclient(log(), m_req.mediaAgentName, m_lastPolicyId, m_req.tran);
}

void LibraryPolicyCreation::setCopyTarget(int64_t archGroupId, const std::string& name,
                                          const std::string& description) {
    m_copy.archGroupId = static_cast<uint64_t>(archGroupId);
    m_copy.copyName = name;
    m_copy.description = description;
    m_copy.type = kCopyType;
    m_copy.drivePoolId = static_cast<uint64_t>(m_req.drivePoolId);
    m_copy.spareMediaGroupId = static_cast<uint64_t>(m_req.spareMediaGroupId);
    m_copy.desiredMediaTypeId = m_req.mediaType;
    m_copy.recordingFormatId = m_req.recordingFormat;
    // These bits are added to the ones already there, so flags set for an earlier copy of the same
    // creation survive, while the fields above are overwritten.
    m_copy.copyFlags |= kNewCopyFlags;
}

int LibraryPolicyCreation::createCopy(CreateArchGroupCopyRet_t& created) {
    return static_cast<int>(m_hx.createArchGroupCopy(&m_copy, &created, "", false));
}

int LibraryPolicyCreation::readDrivePool(DrivePoolHosts& hosts) {
    MMS2GetDrivePoolInfo pool(m_req.tran);
    amhx::readOutsideTran(pool, m_req.tran);
    pool.setValues(m_req.drivePoolId);
    const int rc = getOneRow(pool, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Error(kCreationTag, "Failed to find drive pool info drivePoolId [%d] with error [%d/%s]",
                    m_req.drivePoolId, rc, pool.getErrorStr(rc));
        return rc;
    }
    const MMS2GetDrivePoolInfo_t& info = *pool.getDataPtr();
    hosts.hostClientId = info.o_hostClientId;
    // An NDMP pool with host 7 and NDMP host 9 gives data paths on 9 while hostClientId stays 7;
    // another type of pool gives 7 for both.
    hosts.dataPathMediaAgentId = info.o_drivePoolType == kNdmpDrivePool ? info.o_ndmpHostClientId : info.o_hostClientId;
    return 0;
}

int LibraryPolicyCreation::addDataPath(int64_t copyId, const DrivePoolHosts& hosts) {
    return ZKMMDBCopyFailover(m_mmLog).addCFCandidate(static_cast<int>(copyId), m_req.drivePoolId,
                                                      hosts.dataPathMediaAgentId, kDefaultDataPath,
                                                      m_req.spareMediaGroupId, m_hardwareCompression, m_req.tran);
}

EvDebug& LibraryPolicyCreation::log() { return m_hx.log(); }

}  // namespace amhx::policycreation
