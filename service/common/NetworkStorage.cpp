// Network-storage settings of policies and copies: the control host a policy is
// bound to, its login, the storage service of a copy and a copy's vFiler name.
#include "Db/Proc/archGetDFMStorageServiceInfo.h"
#include "Db/Tbl/ArchGroupControlHost.h"
#include "Db/Tbl/SMControlHost.h"
#include "Db/Tbl/SMRelationNode.h"
#include "Db/Tbl/SMReplicationProtocolTypes.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/db/DBResult.h"
#include "platform/mm/MMDebug.h"
#include "service/common/SMControlHostDB.h"

using amhx::kIsolationNoTran;
using amhx::readOutsideTran;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
// The procedure's retVal for a copy with nothing to report, which readStorageService turns into
// success with a node count of 0.
constexpr int kNothingToReport = -1;
// Selects the relation node a copy is mapped to. The vFiler getter and setter share it so that
// both address the same node; the %d takes the copy id.
constexpr const char* kNodeOfCopy =
    "SMRelationNodeId = (SELECT SMRelationNodeId FROM SMCopyToRelationMap WHERE ArchGroupCopyId = %d)";

// The caller's transaction, or one of our own that is committed or rolled back here.
class WriteTran {
public:
    explicit WriteTran(DBtran* caller) : m_caller(caller) {}
    // Covers a scope left without a successful commit or a rollback. With a caller's transaction
    // m_own is never started, so nothing happens here and the caller's transaction stays open.
    ~WriteTran() {
        if (m_own.isActive()) m_own.rollbackTran();
    }
    // With a caller's transaction there is nothing to start; DB_OK lets the methods below run the
    // same steps in both cases.
    int start() { return m_caller ? DB_OK : m_own.startTran(); }
    DBtran* get() { return m_caller ? m_caller : &m_own; }
    // For a caller's transaction this only reports DB_OK: the write becomes final when the caller
    // commits, not when the method returns 0.
    int commit() { return m_caller ? DB_OK : m_own.commitTran(); }
    void rollback() {
        // A failed write leaves the caller's transaction open, and the caller has to decide from
        // the returned code whether to roll it back.
        if (!m_caller) m_own.rollbackTran();
    }

private:
    // Null means that the work runs on m_own. The pointer is borrowed and never committed, rolled
    // back or freed here.
    DBtran* m_caller;
    DBtran m_own;
};
}  // namespace

// A write of its own runs in its own transaction when the caller gives none.
int ArchiveManagerHX::setDFMControlHost(int archGroupId, int controlHostId, DBtran* tran, int protocolType) {
    WriteTran write(tran);
    int rc = write.start();
    if (rc == DB_OK) {
        ArchGroupControlHost binding(write.get());
        ArchGroupControlHost_t row;
        row.ArchGroupId = archGroupId;
        row.ControlHostId = controlHostId;
        row.SMReplicationProtocolType = protocolType;
        binding.setValues(&row);
        rc = binding.rowInsert(true);
    }
    // Each step runs only when the one before gave DB_OK, so rc still holds the first failure when
    // it is logged below.
    if (rc == DB_OK) rc = write.commit();
    if (rc == DB_OK) return 0;
    write.rollback();
    log().Debug("ArMgrHX::setDFMControlHost",
                "ArMgrHX::setDFMControlHost: DB error [%d] for archGroupId [%d] ControlHostId [%d]", rc, archGroupId,
                controlHostId);
    // The database result goes only to the log; callers see -1 for every kind of failure.
    return -1;
}

// Follows three tables in turn: the policy's binding gives the host id and protocol type, the host
// row gives the array id, and the protocol row gives the name. A missing row at any step is a
// failure, so a policy without a binding returns -1 here, whereas getDFMServerLogin returns 0 for
// it.
int ArchiveManagerHX::getDFMControlHost(int archGroupId, int& controlHostId, std::string& arrayId, int& protocolType,
                                        std::string& protocolName, DBtran* tran) {
    constexpr const char* kTag = "ArMgrHX::getDFMControlHost";
    ArchGroupControlHost binding(tran);
    readOutsideTran(binding, tran);
    binding.setWhere("ArchGroupId = %d", archGroupId);
    binding.setTop(1);
    int rc = getOneRow(binding, false, -1, 0);
    if (rc != DB_OK) {
        log().Debug(kTag, "ArMgrHX::getDFMControlHost: DB error [%d] for archGroupId [%d]", rc, archGroupId);
        return -1;
    }
    // These two outputs are set before the later reads, which use them as keys. If one of those
    // reads fails, the method returns -1 with them already changed.
    controlHostId = binding.getDataPtr()->ControlHostId;
    protocolType = binding.getDataPtr()->SMReplicationProtocolType;

    SMControlHost host(tran);
    readOutsideTran(host, tran);
    host.setWhere("ControlHostId = %d", controlHostId);
    rc = getOneRow(host, false, -1, 0);
    if (rc != DB_OK) {
        log().Debug(kTag, "ArMgrHX::getDFMControlHost: DB error [%d] for ControlHostId [%d]", rc, controlHostId);
        return -1;
    }
    arrayId = host.getDataPtr()->SMArrayId;

    SMReplicationProtocolTypes protocol(tran);
    readOutsideTran(protocol, tran);
    protocol.setWhere("SMReplicationProtocolType = %d", protocolType);
    protocol.setTop(1);
    rc = getOneRow(protocol, false, -1, 0);
    if (rc != DB_OK) {
        log().Debug(kTag, "ArMgrHX::getDFMControlHost: DB error [%d] for SMReplicationProtocolType [%d]", rc,
                    protocolType);
        return -1;
    }
    protocolName = protocol.getDataPtr()->SMReplicationProtocolTypeName;
    return 0;
}

namespace {
// The control host bound to the policy, or to the copy's policy: 0 with the
// id, 100 without a binding, -1 on bad arguments or a failed read (logged).
int boundControlHost(ArchiveManagerHX& hx, int archGroupId, int archGroupCopyId, int& controlHostId, DBtran* tran) {
    ArchGroupControlHost binding(tran);
    readOutsideTran(binding, tran);
    // The policy id wins when both ids are given; the copy id serves only to find its policy. With
    // both below 1 there is nothing to search by, and no read is made.
    if (archGroupId >= 1) {
        binding.setWhere("ArchGroupId = %d", archGroupId);
    } else if (archGroupCopyId >= 1) {
        binding.setWhere("ArchGroupId = (SELECT archGroupId FROM archGroupCopy WHERE id = %d)", archGroupCopyId);
    } else {
        hx.log().Debug("ArMgrHX::getDFMServerLogin", "Invalid archGroupId [%d] archGroupCopyId [%d] hostId [%d]",
                       archGroupId, archGroupCopyId, controlHostId);
        return -1;
    }
    binding.setTop(1);
    int rc = getOneRow(binding, false, -1, 0);
    // Kept apart from the failures and not logged, because the login lookup treats a missing
    // binding as a normal answer.
    if (rc == DB_NO_DATA) return DB_NO_DATA;
    if (rc != DB_OK) {
        hx.log().Debug(
            "ArMgrHX::getDFMServerLogin",
            "ArMgrHX::getDFMServerLogin: DB error [%d] for archGroupId [%d] archGroupCopyId [%d] hostId [%d]", rc,
            archGroupId, archGroupCopyId, controlHostId);
        return -1;
    }
    controlHostId = binding.getDataPtr()->ControlHostId;
    return 0;
}
}  // namespace

// The password is stored enciphered; it is deciphered here, for the caller who
// logs in with it, and never written to a log.
int ArchiveManagerHX::getDFMServerLogin(int archGroupId, int archGroupCopyId, int controlHostId, std::string& arrayId,
                                        std::string& userName, std::string& password, int& hostOption, DBtran* tran) {
    constexpr const char* kTag = "ArMgrHX::getDFMServerLogin";
    // A host id of 1 or more is used as it is, and the policy and copy ids are then ignored. The
    // parameter is passed by value, so an id found here does not reach the caller.
    if (controlHostId < 1) {
        int rc = boundControlHost(*this, archGroupId, archGroupCopyId, controlHostId, tran);
        // No host is bound: this is success with every output left as the caller set it. A caller
        // must preset the outputs to tell this case from a login that was found.
        if (rc == DB_NO_DATA) return 0;
        if (rc != DB_OK) return -1;
    }
    MMDebug debug;
    SMControlHostDB reader(debug);
    SMControlHost_t host;
    int rc = reader.getInfo(controlHostId, host, tran);
    // An id without a host row ends here as a failure too, unlike a missing binding above.
    if (rc != 0) {
        log().Debug(kTag, "ArMgrHX::getDFMServerLogin: DB error [%d] for ControlHostId [%d]", rc, controlHostId);
        return -1;
    }
    // A control host recorded without a password has none to decipher.
    std::string clear;
    int code = host.SMHostPassword[0] ? ZKPassword::decrypt(host.SMHostPassword, clear) : ZKPassword::kOk;
    if (code != ZKPassword::kOk) {
        log().Debug(kTag, "ArMgrHX::getDFMServerLogin: cannot decipher the password of ControlHostId [%d]: error [%d]",
                    controlHostId, code);
        return -1;
    }
    // The outputs are written only from here on, after the password has been deciphered, so a
    // return of -1 leaves them all unchanged.
    arrayId = host.SMArrayId;
    userName = host.SMHostUserName;
    password = std::move(clear);
    hostOption = host.SMHostOption;
    return 0;
}

// For callers with no use for the host option: it is read with the rest and dropped.
int ArchiveManagerHX::getDFMServerLogin(int archGroupId, int archGroupCopyId, int controlHostId, std::string& arrayId,
                                        std::string& userName, std::string& password, DBtran* tran) {
    int hostOption = 0;
    return getDFMServerLogin(archGroupId, archGroupCopyId, controlHostId, arrayId, userName, password, hostOption,
                             tran);
}

namespace {
// Runs the storage-service procedure of a copy outside any transaction: 0 with
// the row for retVal 0, 0 with an empty node count for retVal -1 (*reported
// false), otherwise a non-zero failure (logged): the fetch status, or -1 for a
// row whose retVal means neither.
int readStorageService(ArchiveManagerHX& hx, int copyId, ArchGetDFMStorageServiceInfo_t& out, bool& reported,
                       int* numOfNodes, DBtran* tran) {
    constexpr const char* kTag = "ArMgrHX::getDFMStorageService";
    // The caller's transaction is not handed to the procedure; tran only decides whether the
    // isolation type is set below.
    ArchGetDFMStorageServiceInfo service(nullptr);
    service.setValues(copyId);
    if (!tran) service.setIsolationType(kIsolationNoTran);
    int rc = getOneRow(service, false, -1, 0);
    // Cleared before the first check, so that every path except retVal 0 leaves it false.
    reported = false;
    if (rc != DB_OK) {
        hx.log().Debug(kTag, "ArMgrHX::getDFMStorageService: DB error [%d:%s] for archGroupCopyId [%d]", rc,
                       service.getErrorStr(rc), copyId);
        return rc;
    }
    out = *service.getDataPtr();
    // Two results are judged in turn: rc says whether a row was fetched, retVal what the procedure
    // answered in it.
    if (out.retVal == 0) {
        reported = true;
        if (numOfNodes) *numOfNodes = out.o_NumOfNodes;
        return 0;
    }
    if (out.retVal == kNothingToReport) {
        if (numOfNodes) *numOfNodes = 0;
        return 0;
    }
    // Any other answer is not a result a caller could use.
    hx.log().Debug(kTag, "ArMgrHX::getDFMStorageService: unexpected retVal [%d] for archGroupCopyId [%d]", out.retVal,
                   copyId);
    return -1;
}
}  // namespace

// Gives the relation and node ids as integers. The three outputs are written only when the
// procedure reported a service; with nothing to report the method still returns 0, they keep the
// caller's values, and numOfNodes, when given, becomes 0.
int ArchiveManagerHX::getDFMStorageService(int archGroupCopyId, int& controlHostId, int& extRelationId, int& extNodeId,
                                           int* numOfNodes, DBtran* tran) {
    ArchGetDFMStorageServiceInfo_t row;
    bool reported = false;
    int rc = readStorageService(*this, archGroupCopyId, row, reported, numOfNodes, tran);
    if (rc == 0 && reported) {
        controlHostId = row.o_ControlHostId;
        extRelationId = row.o_ExtRelationIdInt;
        extNodeId = row.o_ExtNodeIdInt;
    }
    return rc;
}

// The same lookup with the ids taken from the row's text columns instead of its integer ones. The
// outputs follow the same rule as in the integer form.
int ArchiveManagerHX::getDFMStorageService(int archGroupCopyId, int& controlHostId, std::string& extRelationId,
                                           std::string& extNodeId, int* numOfNodes, DBtran* tran) {
    ArchGetDFMStorageServiceInfo_t row;
    bool reported = false;
    int rc = readStorageService(*this, archGroupCopyId, row, reported, numOfNodes, tran);
    if (rc == 0 && reported) {
        controlHostId = row.o_ControlHostId;
        extRelationId = row.o_ExtRelationId;
        extNodeId = row.o_ExtNodeId;
    }
    return rc;
}

// A copy without a relation node gives an empty name and 0, just like a node whose vFiler is
// empty. Other failures return the database result itself, not -1, and leave vFilerName unchanged.
int ArchiveManagerHX::getVFilerNameForCopy(int archGroupCopyId, std::string& vFilerName, DBtran* tran) {
    SMRelationNode node(tran);
    node.setWhere(kNodeOfCopy, archGroupCopyId);
    int rc = getOneRow(node, false, -1, 0);
    if (rc != DB_OK && rc != DB_NO_DATA) {
        log().Debug("ArMgrHX::getVFilerNameForCopy", "Error retrieving vFilerName for AGC [%d]: %s", archGroupCopyId,
                    node.getErrorStr(rc));
        return rc;
    }
    vFilerName = rc == DB_OK ? node.getDataPtr()->vFiler : "";
    return 0;
}

// The name is bound as a value: a quote in it is stored as it is.
int ArchiveManagerHX::setVFilerNameForCopy(int archGroupCopyId, std::string vFilerName, DBtran* tran) {
    WriteTran write(tran);
    int rc = write.start();
    if (rc != DB_OK) return rc;
    SMRelationNode node(write.get());
    node.setWhere(kNodeOfCopy, archGroupCopyId);
    rc = node.rowUpdate("vFiler = '%s'", vFilerName.c_str());
    // The commit's result is the method's result. A failed commit does not reach the log line
    // below; if the transaction is still active then, the destructor of write rolls it back.
    if (rc == DB_OK) return write.commit();
    log().Debug("ArMgrHX::setVFilerNameForCopy", "Error saving vFilerName[%s] for AGC [%d]: %s", vFilerName.c_str(),
                archGroupCopyId, node.getErrorStr(rc));
    write.rollback();
    return rc;
}
