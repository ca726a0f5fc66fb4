/*
 * Checks the calls that tie storage policies and copies to network storage: the control host of a
 * policy, the login for that host, the storage service of a copy and its vFiler name. Policies
 * reach a host through ArchGroupControlHost; copies reach it through SMCopyToRelationMap, a
 * relation node and its relation. The tests compare return codes, output arguments and captured
 * log lines, since the calls differ in what they return on failure and in which outputs they leave
 * alone. Faults are injected just before the call that is to meet them.
 */
#include <string>

#include "platform/crypto/ZKPassword.h"
#include "platform/db/DBProcRegistry.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

// Policy 10 (copies 101, 102) is bound to control host 5; policy 11 has no
// binding; copy 101 maps to node 31 of relation 3 (two nodes), copy 102 to none.
class NetworkStorageTest : public commontest::CommonTest {
protected:
    // The key file setting has to be in place before encrypt runs, because the login tests later
    // decrypt the stored password under the same setting. Host 5 gets that encrypted password,
    // while host 6 gets a clear text one for the case that must be refused.
    void SetUp() override {
        CommonTest::SetUp();
        zk::settings::set("Security", "PASSWORD_KEY_FILE", catalog.folder() + "/password.key");
        std::string stored;
        ASSERT_EQ(ZKPassword::encrypt("p4ss'word", stored), ZKPassword::kOk);
        sql("INSERT INTO archGroup (id, defaultCopy) VALUES (10, 101), (11, 0);"
            "INSERT INTO archGroupCopy (id, archGroupId) VALUES (101, 10), (102, 10), (103, 11);"
            "INSERT INTO SMControlHost (ControlHostId, SMArrayId, SMHostUserName, SMHostPassword, SMHostOption) VALUES "
            "(5, 'array5', 'admin', '" +
            stored +
            "', 9), (6, 'array6', 'root', 'plain', 0);"
            "INSERT INTO SMReplicationProtocolTypes (SMReplicationProtocolType, SMReplicationProtocolTypeName) VALUES "
            "(2, 'SnapMirror');"
            "INSERT INTO ArchGroupControlHost (ArchGroupId, ControlHostId, SMReplicationProtocolType) VALUES (10, 5, "
            "2);"
            "INSERT INTO SMRelation (SMRelationId, ControlHostId, ExtRelationId) VALUES (3, 5, '4711');"
            "INSERT INTO SMRelationNode (SMRelationNodeId, SMRelationId, ExtNodeId, vFiler) VALUES "
            "(31, 3, '812', 'vf1'), (32, 3, 'n-2', '');"
            "INSERT INTO SMCopyToRelationMap (ArchGroupCopyId, SMRelationNodeId) VALUES (101, 31);");
    }
    // The setting lives outside the fixture, so it is erased to keep a later test from using this
    // test's key file.
    void TearDown() override { zk::settings::erase("Security", "PASSWORD_KEY_FILE"); }
};

// The look-up goes from the binding to the host and then to the protocol name, and fills its
// outputs on the way. A failure at a later step returns -1 but leaves the outputs of the earlier
// steps set.
TEST_F(NetworkStorageTest, ControlHostOfAPolicy) {
    int host = 0, type = 0;
    std::string array, name;
    EXPECT_EQ(hx.getDFMControlHost(10, host, array, type, name, nullptr), 0);
    EXPECT_EQ(host, 5);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(array, "array5");
    EXPECT_EQ(name, "SnapMirror");
    EXPECT_EQ(hx.getDFMControlHost(11, host, array, type, name, nullptr), -1);
    EXPECT_TRUE(capture.contains("ArMgrHX::getDFMControlHost: DB error [100] for archGroupId [11]"));
    // A binding to a control host that is gone.
    sql("INSERT INTO ArchGroupControlHost (ArchGroupId, ControlHostId, SMReplicationProtocolType) VALUES (12, 77, 2)");
    EXPECT_EQ(hx.getDFMControlHost(12, host, array, type, name, nullptr), -1);
    // The id comes from the binding itself, so it is set although host 77 has no row.
    EXPECT_EQ(host, 77);
    EXPECT_TRUE(capture.contains("ArMgrHX::getDFMControlHost: DB error [100] for ControlHostId [77]"));
    // A failed protocol look-up keeps what was already found.
    sql("DELETE FROM SMReplicationProtocolTypes");
    // Cleared so that host 5 and array5 below can only come from this call, not from the first
    // one.
    host = type = 0;
    array = name = "";
    EXPECT_EQ(hx.getDFMControlHost(10, host, array, type, name, nullptr), -1);
    EXPECT_EQ(host, 5);
    EXPECT_EQ(array, "array5");
    EXPECT_EQ(name, "");
}

// With a null transaction the call commits its own work; with an active one it only adds its row
// and leaves the commit or rollback to the caller.
TEST_F(NetworkStorageTest, BindingIsInsertedInItsOwnOrTheCallersTransaction) {
    EXPECT_EQ(hx.setDFMControlHost(11, 6, nullptr, 3), 0);
    EXPECT_EQ(catalog.scalar("SELECT SMReplicationProtocolType FROM ArchGroupControlHost WHERE ArchGroupId = 11"), 3);
    {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        EXPECT_EQ(hx.setDFMControlHost(12, 6, &tran, 1), 0);
        EXPECT_TRUE(tran.isActive());
        // The rollback removes the row, which shows that the call had not committed it.
        tran.rollbackTran();
    }
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchGroupControlHost WHERE ArchGroupId = 12"), 0);
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 1025);
    // A failed commit is returned as -1, not as the database code 1025, and the row is not kept.
    EXPECT_EQ(hx.setDFMControlHost(13, 6, nullptr, 1), -1);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchGroupControlHost WHERE ArchGroupId = 13"), 0);
}

TEST_F(NetworkStorageTest, LoginByHostPolicyOrCopy) {
    // All four ways lead to host 5: directly, by the binding of policy 10, and by copy 102, which
    // belongs to policy 10. In the last one policy 99 and copy 99 do not exist, so a given host id
    // takes precedence over both.
    const struct { int policy, copy, host; } ways[] = {{0, 0, 5}, {10, 0, 0}, {0, 102, 0}, {99, 99, 5}};
    for (const auto& w : ways) {
        std::string array, user, password;
        int option = 0;
        EXPECT_EQ(hx.getDFMServerLogin(w.policy, w.copy, w.host, array, user, password, option, nullptr), 0);
        EXPECT_EQ(array, "array5");
        EXPECT_EQ(user, "admin");
        EXPECT_EQ(password, "p4ss'word");
        EXPECT_EQ(option, 9);
    }
    // The clear password must not reach the log, whichever way the login was found.
    for (const auto& line : capture.lines()) EXPECT_EQ(line.text.find("p4ss"), std::string::npos);
}

TEST_F(NetworkStorageTest, LoginWithoutBindingBadArgumentsOrUnreadablePassword) {
    std::string array = "a", user = "u", password = "p";
    // A policy without a binding is a success that finds nothing: the result is 0 and the outputs
    // keep their old values, so callers cannot tell it from a login by the return code alone.
    EXPECT_EQ(hx.getDFMServerLogin(11, 0, 0, array, user, password, nullptr), 0);
    EXPECT_EQ(password, "p");
    EXPECT_EQ(hx.getDFMServerLogin(0, 103, 0, array, user, password, nullptr), 0);  // copy 103 is policy 11's
    EXPECT_EQ(password, "p");
    // With all three ids 0 there is nothing to search by, which is an error, unlike a missing
    // binding.
    EXPECT_EQ(hx.getDFMServerLogin(0, 0, 0, array, user, password, nullptr), -1);
    EXPECT_TRUE(capture.contains("Invalid archGroupId [0] archGroupCopyId [0] hostId [0]"));
    EXPECT_EQ(hx.getDFMServerLogin(0, 0, 7, array, user, password, nullptr), -1);
    EXPECT_TRUE(capture.contains("ArMgrHX::getDFMServerLogin: DB error [100] for ControlHostId [7]"));
    // A password stored in clear is not handed out.
    EXPECT_EQ(hx.getDFMServerLogin(0, 0, 6, array, user, password, nullptr), -1);
    // The user name is held back as well when the password cannot be decrypted.
    EXPECT_EQ(user, "u");
    EXPECT_FALSE(capture.contains("plain"));
    // A host without a password logs in without one.
    sql("UPDATE SMControlHost SET SMHostPassword = '' WHERE ControlHostId = 6");
    EXPECT_EQ(hx.getDFMServerLogin(0, 0, 6, array, user, password, nullptr), 0);
    EXPECT_EQ(user, "root");
    EXPECT_EQ(password, "");
    injectFetchFault();
    // Policy 10 has a complete login, so the -1 comes from the injected fault and a failed read is
    // not taken for a missing binding.
    EXPECT_EQ(hx.getDFMServerLogin(10, 0, 0, array, user, password, nullptr), -1);
}

// Relation 2 of control host 6, with its one node 21, comes ahead of copy
// 101's relation 3 and node 31 by id: each copy gets its own node's relation.
TEST_F(NetworkStorageTest, StorageServiceOfACopy) {
    // Copy 103's external ids are numbers written with leading zeros: the
    // number reads without them, the text keeps them.
    sql("INSERT INTO SMRelation (SMRelationId, ControlHostId, ExtRelationId) VALUES (2, 6, '0099');"
        "INSERT INTO SMRelationNode (SMRelationNodeId, SMRelationId, ExtNodeId, vFiler) VALUES (21, 2, '021', 'vf21');"
        "INSERT INTO SMCopyToRelationMap (ArchGroupCopyId, SMRelationNodeId) VALUES (103, 21);");
    int host = 0, relation = 0, node = 0, nodes = 0;
    EXPECT_EQ(hx.getDFMStorageService(101, host, relation, node, &nodes, nullptr), 0);
    EXPECT_EQ(host, 5);
    EXPECT_EQ(relation, 4711);
    EXPECT_EQ(node, 812);
    // The count covers the whole relation 3, nodes 31 and 32, although copy 101 maps only to node
    // 31.
    EXPECT_EQ(nodes, 2);
    EXPECT_EQ(hx.getDFMStorageService(103, host, relation, node, &nodes, nullptr), 0);
    EXPECT_EQ(host, 6);
    EXPECT_EQ(relation, 99);
    EXPECT_EQ(node, 21);
    EXPECT_EQ(nodes, 1);
    std::string relationText, nodeText;
    // The string overload returns the external ids as stored, and the node count may be left out
    // with a null pointer.
    EXPECT_EQ(hx.getDFMStorageService(101, host, relationText, nodeText, nullptr, nullptr), 0);
    EXPECT_EQ(relationText, "4711");
    EXPECT_EQ(nodeText, "812");
    EXPECT_EQ(hx.getDFMStorageService(103, host, relationText, nodeText, nullptr, nullptr), 0);
    EXPECT_EQ(relationText, "0099");
    EXPECT_EQ(nodeText, "021");

    // Nothing to report: success with no nodes, the rest untouched.
    host = 77;
    EXPECT_EQ(hx.getDFMStorageService(102, host, relation, node, &nodes, nullptr), 0);
    EXPECT_EQ(nodes, 0);
    EXPECT_EQ(host, 77);
    // Without the count, the untouched outputs are the caller's only sign that the copy has no
    // storage service.
    EXPECT_EQ(hx.getDFMStorageService(102, host, relation, node, nullptr, nullptr), 0);
}

TEST_F(NetworkStorageTest, StorageServiceFailures) {
    int host = 77, relation = 0, node = 0, nodes = 5;
    // The fault is tied to the procedure by name. Its code 2011 is returned unchanged, and the
    // node count stays 5, whereas a copy with no storage service sets it to 0.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archGetDFMStorageServiceInfo");
    EXPECT_EQ(hx.getDFMStorageService(101, host, relation, node, &nodes, nullptr), 2011);
    EXPECT_TRUE(capture.contains("ArMgrHX::getDFMStorageService: DB error [2011:"));
    EXPECT_EQ(host, 77);
    EXPECT_EQ(nodes, 5);
}

TEST_F(NetworkStorageTest, VFilerNameReadAndKeptLiterally) {
    std::string name = "x";
    EXPECT_EQ(hx.getVFilerNameForCopy(101, name, nullptr), 0);
    EXPECT_EQ(name, "vf1");
    // Copy 102 maps to no node: the call succeeds and empties the name left over from copy 101.
    EXPECT_EQ(hx.getVFilerNameForCopy(102, name, nullptr), 0);
    EXPECT_EQ(name, "");

    // The quote would end an SQL literal if the name were pasted into the statement, so reading it
    // back whole shows that it was handled as data.
    EXPECT_EQ(hx.setVFilerNameForCopy(101, "vf'2; DROP TABLE SMRelationNode", nullptr), 0);
    EXPECT_EQ(hx.getVFilerNameForCopy(101, name, nullptr), 0);
    EXPECT_EQ(name, "vf'2; DROP TABLE SMRelationNode");
    // Only node 32 still has an empty vFiler, so the update changed copy 101's node and not its
    // neighbour in the same relation.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM SMRelationNode WHERE vFiler = ''"), 1);

    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(hx.setVFilerNameForCopy(101, "inside", &tran), 0);
    EXPECT_TRUE(tran.isActive());
    tran.rollbackTran();
    // The name written inside the transaction is gone after the rollback, and the earlier one is
    // back.
    EXPECT_EQ(hx.getVFilerNameForCopy(101, name, nullptr), 0);
    EXPECT_EQ(name, "vf'2; DROP TABLE SMRelationNode");

    // The column holds 1,020 characters: a longer name is refused, not stored to be read back cut.
    EXPECT_EQ(hx.setVFilerNameForCopy(101, std::string(4096, 'v'), nullptr), zk::db::DB_TEXT_TOO_LONG);
    // Exactly 1,020 characters is the longest name accepted, and it comes back whole.
    EXPECT_EQ(hx.setVFilerNameForCopy(101, std::string(1020, 'v'), nullptr), 0);
    EXPECT_EQ(hx.getVFilerNameForCopy(101, name, nullptr), 0);
    EXPECT_EQ(name, std::string(1020, 'v'));

    zk::db::faults::injectNext(zk::db::faults::Point::Start, 1025);
    EXPECT_EQ(hx.setVFilerNameForCopy(101, "later", nullptr), 1025);
    injectFetchFault();
    EXPECT_EQ(hx.getVFilerNameForCopy(101, name, nullptr), 2011);
}

// A procedure answer other than 0 and -1 cannot be used: it is a failure.
int unexpectedAnswerBody(zk::db::ProcCall& call) {
    // The first cell is the procedure's own answer, here 5. The other cells look like usable data,
    // so they would show up in the outputs if that answer were ignored.
    call.yield({5LL, 9LL, 9LL, std::string("9"), 9LL, std::string("9"), 9LL});
    return 0;
}

TEST_F(NetworkStorageTest, StorageServiceAnswerNeitherFoundNorEmptyIsAFailure) {
    // The replacement stays registered until it is undone, so the former body is kept to be put
    // back.
    zk::db::ProcBody original = zk::db::replaceProcedure("archGetDFMStorageServiceInfo", &unexpectedAnswerBody);
    int host = 77, relation = 0, node = 0, nodes = 5;
    int rc = hx.getDFMStorageService(101, host, relation, node, &nodes, nullptr);
    // Restored before the first expectation, so that no check can end the test with the
    // replacement still in place for later tests.
    zk::db::replaceProcedure("archGetDFMStorageServiceInfo", original);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(host, 77);
    EXPECT_EQ(nodes, 5);
    EXPECT_TRUE(capture.contains("unexpected retVal [5] for archGroupCopyId [101]"));
}

}  // namespace
