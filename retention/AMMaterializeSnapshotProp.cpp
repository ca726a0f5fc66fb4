#include "retention/AMMaterializeSnapshotProp.h"

#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"
#include "service/common/CallerOrOwnTran.h"

namespace {

constexpr const char* kTag = "AMMaterializeSnapshotProp::createProp";
constexpr int kStatusFailed = 2;
constexpr int kRefused = -1;

}  // namespace

AMMaterializeSnapshotProp::AMMaterializeSnapshotProp(int archGroupId, DBtran* tran, EvDebug& log)
    : m_tran(tran), m_log(log) {
    m_prop.archGroupId = archGroupId;
}

void AMMaterializeSnapshotProp::setProp(const ArchMaterializeSnapshotProp_t* prop) {
    const int archGroupId = m_prop.archGroupId;
    m_prop = *prop;
    m_prop.archGroupId = archGroupId;
    m_status = 0;
}

int AMMaterializeSnapshotProp::lookupProp(int archGroupId) {
    m_log.Debug("AMMaterializeSnapshotProp::lookupProp()",
                "AMMaterializeSnapshotProp::lookupProp is not built yet: storage policy [%d] has no property read",
                archGroupId > 0 ? archGroupId : m_prop.archGroupId);
    return kStatusFailed;
}

int AMMaterializeSnapshotProp::getProp(ArchMaterializeSnapshotProp_t& out) const {
    if (m_status != 0) return m_status;
    out = m_prop;
    return 0;
}

int AMMaterializeSnapshotProp::createProp() {
    if (m_prop.archGroupId < 1 || m_prop.numPeriod < 1) {
        m_log.Debug(kTag, "Invalid snapshot backup copy property for storage policy [%d]: numPeriod [%d]",
                    m_prop.archGroupId, m_prop.numPeriod);
        return kRefused;
    }
    amhx::CallerOrOwnTran tran(m_tran);
    if (tran.start(m_log, kTag) != zk::db::DB_OK) return kStatusFailed;
    ArchMaterializeSnapshotProp insert(tran.get());
    insert.setValues(&m_prop);
    if (const int rc = insert.rowInsert(false); rc != zk::db::DB_OK) {
        m_log.Debug(kTag, "Error inserting snapshot backup copy property for storage policy [%d]: %s",
                    m_prop.archGroupId, insert.getErrorStr(rc));
        tran.rollback();
        return kStatusFailed;
    }
    return tran.commit(m_log, kTag, "Error committing snapshot backup copy property") == zk::db::DB_OK ? 0
                                                                                                     : kStatusFailed;
}
