// The bodies of the key procedures: copy and company key pairs, the
// deployment's reserved data and password-encryption key, the encryption
// settings of backups and archive file copies, shared keys, the clean-up list
// of finished jobs and the entities of a key provider.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "HistoryDB/Proc/JMGetFinishedJobList.h"
#include "Db/Cursor/archFileEncKeyCursor.h"
#include "Db/Proc/archBackupEncryptionInfo.h"
#include "Db/Proc/archClientByArchFile.h"
#include "Db/Proc/archCompanyEncryptionInfo.h"
#include "Db/Proc/archCopyEncryptionInfo.h"
#include "Db/Proc/archFileEncryptionInfo.h"
#include "Db/Proc/archGetArchFileListByEncKeyId.h"
#include "Db/Proc/archGetEncKeyProviderAssociations.h"
#include "Db/Proc/archGetEncKeysToAdjust.h"
#include "Db/Proc/archGetQDCReservedData.h"
#include "Db/Proc/archGetZkPwdV5EncryptionInfo.h"
#include "Db/Proc/archSetQDCReservedData.h"
#include "Db/Proc/archSetZkPwdV5EncryptionInfo.h"
#include "HistoryDB/Tbl/JMJobInfoHistory.h"
#include "Db/Tbl/NBGlobalParam.h"
#include "platform/seams/Seams.h"
#include "support/TestCatalog.h"

namespace {

constexpr long long kNow = 2000000;

// What pick takes of every row of a procedure, read until no row is left.
template <class Proc, class Pick>
auto allRows(Proc& proc, Pick pick) {
    std::vector<decltype(pick(*proc.getDataPtr()))> rows;
    int state = 0, rc;
    while ((rc = getNextRow(&proc, &state, -1, 0)) == 0) rows.push_back(pick(*proc.getDataPtr()));
    EXPECT_EQ(rc, 100) << proc.getErrorStr(rc);
    return rows;
}

class KeyBodies : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        zk::seams::setWallClock([] { return kNow; });
        // Providers 1 built-in, 2 KMIP "kms"; policies 10 plain, 11 global, 12 disaster recovery.
        ASSERT_EQ(catalog.exec(
                      "INSERT INTO ArchEncKeyProvider (KeyProviderId, KeyProviderName, KeyProviderType, GUID) VALUES"
                      " (1, 'builtin', 1, 'g1'), (2, 'kms', 2, 'g2');"
                      "INSERT INTO archGroup (id, defaultCopy, type) VALUES (10, 100, 1), (11, 110, 1), (12, 120, 2);"
                      "INSERT INTO archGroupCopy (id, archGroupId, isSnapCopy) VALUES"
                      " (100, 10, 0), (101, 10, 0), (102, 10, 1), (103, 10, 0), (110, 11, 0), (120, 12, 0);"
                      "INSERT INTO archCopyToGlobalPolicy (copyId, globalPolicyId) VALUES (103, 11);"
                      "INSERT INTO ArchCopyEncProperties VALUES (100, 'pub100', 'pri100', 'mk100', 2, 5, 1999000),"
                      " (110, 'pub110', 'pri110x', 'mk110', 1, 3, 0), (120, 'pub120', 'pri120', 'mk120', 1, 3, 0);"),
                  0);
    }
    void TearDown() override { zk::seams::resetAll(); }

    ArchCopyEncryptionInfo_t copyInfo(int copyId, int operation, const char* provider = "", int expected = 0) {
        ArchCopyEncryptionInfo proc(nullptr);
        proc.setValues(copyId, operation, provider);
        EXPECT_EQ(getOneRow(&proc, false, -1, 0), expected) << proc.getErrorStr(expected);
        return *proc.getDataPtr();
    }

    std::string globalParam(const char* name) {
        NBGlobalParam param(nullptr);
        param.setWhere("name = '%s'", name);
        if (getOneRow(&param, false, -1, 0) != 0) return "<none>";
        return param.getDataPtr()->value ? param.getDataPtr()->value : "";
    }
};

TEST_F(KeyBodies, CopyInfoNamesTheKeyCopyItsPairAndWhyACopyTakesNoPart) {
    const struct {
        int copyId, operation;
        const char* provider;
        int status, keyCopyId, providerId, newProviderId, priKeyLen;
    } cases[] = {
        {100, 0, "", 0, 100, 2, 2, 6},      // its own pair, under the KMIP provider
        {103, 0, "", 0, 110, 1, 1, 7},      // a dependent copy reads its global policy's pair
        {120, 0, "", 196, 120, 1, 1, 6},    // disaster recovery: facts, and no RSA wrap
        {101, 0, "", 0, 101, 0, 0, 0},      // no pair at all
        {102, 2, "", 179, 102, 0, 0, 0},    // snapshot copy
        {103, 4, "", 197, 110, 0, 0, 0},    // dependent copy
        {100, 2, "", 0, 100, 2, 2, 6},      // a rotation staying with the current provider
        {100, 2, "builtin", 0, 100, 2, 1, 6},
        {100, 4, "nosuch", 167, 100, 2, 0, 6},
        {999, 0, "", 9, 999, 0, 0, 0},      // no such copy
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.copyId) + "/" + std::to_string(c.operation) + "/" + c.provider);
        const ArchCopyEncryptionInfo_t got = copyInfo(c.copyId, c.operation, c.provider);
        EXPECT_EQ(got.o_errorCode, c.status);
        EXPECT_EQ(got.o_KeyCopyId, c.keyCopyId);
        EXPECT_EQ(got.o_KeyProviderId, c.providerId);
        EXPECT_EQ(got.o_NewKeyProviderId, c.newProviderId);
        EXPECT_EQ(got.o_PriKeyLen, c.priKeyLen);
        EXPECT_EQ(got.o_PriKeyLen, int(std::string(got.o_RSAPriKey).size()));
        EXPECT_EQ(got.o_MasterKeyLen, int(std::string(got.o_MasterKeyId).size()));
    }
    const ArchCopyEncryptionInfo_t kms = copyInfo(100, 0);
    EXPECT_STREQ(kms.o_RSAPubKey, "pub100");
    EXPECT_STREQ(kms.o_KeyProviderName, "kms");
    EXPECT_STREQ(kms.o_KeyProviderGUID, "g2");
    EXPECT_EQ(kms.o_KeyProviderType, 2);
    EXPECT_EQ(kms.o_EncType, 5);
    EXPECT_EQ(kms.o_LastValidation, kNow - 1999000);
    // A row that names no provider yet has no provider type, not the built-in one's.
    ASSERT_EQ(catalog.exec("INSERT INTO ArchCopyEncProperties (CopyId, PubKey) VALUES (101, 'pub101')"), 0);
    EXPECT_EQ(copyInfo(101, 0).o_KeyProviderType, 0);
}

TEST_F(KeyBodies, NewCopyPairGetsItsRowWithTheProviderOnceOnly) {
    ASSERT_EQ(catalog.exec("INSERT INTO ArchEncKeyProvider (KeyProviderId, KeyProviderName, KeyProviderType, GUID)"
                           " VALUES (3, 'kms', 2, 'g3')"),
              0);  // a second provider of the name: the lower id is the one named
    ArchCopyEncryptionInfo_t got = copyInfo(101, 1, "kms");
    EXPECT_EQ(got.o_errorCode, 0);
    EXPECT_EQ(got.o_KeyProviderId, 2);
    EXPECT_EQ(catalog.scalar("SELECT KeyProviderId FROM ArchCopyEncProperties WHERE CopyId = 101"), 2);
    // Without a name the row's provider stays; a copy without a row gets the built-in one.
    EXPECT_EQ(copyInfo(101, 1).o_KeyProviderId, 2);
    ASSERT_EQ(catalog.exec("INSERT INTO archGroupCopy (id, archGroupId) VALUES (104, 10)"), 0);
    EXPECT_EQ(copyInfo(104, 1).o_KeyProviderId, 1);
    EXPECT_EQ(copyInfo(104, 1, "nosuch").o_errorCode, 167);
    EXPECT_EQ(copyInfo(100, 1, "kms").o_errorCode, 172);  // it has a pair already
    EXPECT_EQ(copyInfo(120, 1).o_errorCode, 196);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM ArchCopyEncProperties WHERE CopyId = 120 AND PriKey = 'pri120'"), 1);
    // A provider the catalogue refuses to record fails the call: no row, no provider.
    ASSERT_EQ(catalog.exec("INSERT INTO archGroupCopy (id, archGroupId) VALUES (105, 10);"
                           "CREATE TRIGGER refuse BEFORE INSERT ON ArchCopyEncProperties"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    copyInfo(105, 1, "kms", 2019);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM ArchCopyEncProperties WHERE CopyId = 105"), 0);
}

// The national-text conversion prints a plain SQL literal: SQLite has no N prefix.
TEST_F(KeyBodies, CopyInfoPrintsItsInputsInTextMode) {
    DBtable::b_newDBBase = false;
    ArchCopyEncryptionInfo proc(nullptr);
    proc.setValues(7, 1, "k'ms");
    EXPECT_EQ(proc.getCallText(), "archCopyEncryptionInfo 7,1,'k''ms'");
    ArchSetZkPwdV5EncryptionInfo set(nullptr);
    set.setValues(2, "", "/keys/mk", 0, 0, 1);
    EXPECT_EQ(set.getCallText(), "archSetZkPwdV5EncryptionInfo 2,'','/keys/mk',0,0,1");
}

TEST_F(KeyBodies, CompanyInfoReadsThePairAndRefusesASecondProvider) {
    // The company's provider is a KMIP one whose id is not its type.
    ASSERT_EQ(catalog.exec("INSERT INTO ArchEncKeyProvider (KeyProviderId, KeyProviderName, KeyProviderType, GUID)"
                           " VALUES (6, 'kms6', 2, 'g6');"
                           "INSERT INTO ArchCompanyEncProperties VALUES (7, 'cpub', 'cpri', 'cmk', 6, 4, 1990000)"),
              0);
    for (int operation : {0, 1}) {
        ArchCompanyEncryptionInfo proc(nullptr);
        proc.setValues(7, operation);
        ASSERT_EQ(getOneRow(&proc, false, -1, 0), 0);
        const ArchCompanyEncryptionInfo_t& got = *proc.getDataPtr();
        EXPECT_EQ(got.o_ErrorCode, operation == 1 ? 172 : 0);
        EXPECT_STREQ(got.o_RSAPubKey, "cpub");
        EXPECT_STREQ(got.o_RSAPriKey, "cpri");
        EXPECT_STREQ(got.o_MasterKeyId, "cmk");
        EXPECT_EQ(got.o_EncType, 4);
        EXPECT_EQ(got.o_KeyProviderId, 6);
        EXPECT_EQ(got.o_KeyProviderType, 2);
        EXPECT_STREQ(got.o_KeyProviderGUID, "g6");
        EXPECT_EQ(got.o_LastValidation, kNow - 1990000);
    }
    // Company 8's row names no provider yet, company 9 has none: either may be given one.
    ASSERT_EQ(catalog.exec("INSERT INTO ArchCompanyEncProperties (CompanyId, PubKey) VALUES (8, 'cpub8')"), 0);
    for (int companyId : {8, 9}) {
        ArchCompanyEncryptionInfo none(nullptr);
        none.setValues(companyId, 1);
        ASSERT_EQ(getOneRow(&none, false, -1, 0), 0);
        EXPECT_EQ(none.getDataPtr()->o_ErrorCode, 0) << companyId;
        EXPECT_EQ(none.getDataPtr()->o_KeyProviderId, 0) << companyId;
        EXPECT_EQ(none.getDataPtr()->o_KeyProviderType, 0) << companyId;
        EXPECT_STREQ(none.getDataPtr()->o_RSAPriKey, "");
    }
}

TEST_F(KeyBodies, ReservedDataIsStoredUnderItsMasterKeyAndRotated) {
    auto get = [](const char* provider) {
        ArchGetQDCReservedData proc(nullptr);
        proc.setValues(provider);
        EXPECT_EQ(getOneRow(&proc, false, -1, 0), 0);
        return *proc.getDataPtr();
    };
    // The password key's row comes first: the reserved data is read by its own name.
    ArchSetZkPwdV5EncryptionInfo passwordKey(nullptr);
    passwordKey.setValues(0, "pwkey", "pwmk", 1, 3, 0);
    ASSERT_EQ(getOneRow(&passwordKey, false, -1, 0), 100);
    EXPECT_EQ(get("").o_errorCode, 30);  // nothing stored yet
    auto set = [](int operation, const char* data, const char* masterKey, int provider, int cipher = 3) {
        ArchSetQDCReservedData proc(nullptr);
        proc.setValues(operation, data, masterKey, provider, cipher);
        return getOneRow(&proc, false, -1, 0);
    };
    EXPECT_EQ(set(0, "data1", "mk1", 1), 100);  // no row, success
    ArchGetQDCReservedData_t got = get("");
    EXPECT_EQ(got.o_errorCode, 0);
    EXPECT_STREQ(got.o_ReservedData, "data1");
    EXPECT_STREQ(got.o_MasterKeyId, "mk1");
    EXPECT_EQ(got.o_KeyProviderId, 1);
    EXPECT_STREQ(got.o_KeyProviderName, "builtin");
    EXPECT_EQ(got.o_EncType, 3);
    EXPECT_EQ(got.o_NewKeyProviderId, 1);
    EXPECT_EQ(get("kms").o_NewKeyProviderId, 2);
    EXPECT_EQ(get("nosuch").o_errorCode, 167);
    EXPECT_EQ(set(1, "data2", "mk2", 2, 4), 100);  // the rotation takes another cipher as well
    got = get("");
    EXPECT_STREQ(got.o_ReservedData, "data2");
    EXPECT_STREQ(got.o_MasterKeyId, "mk2");
    EXPECT_EQ(got.o_KeyProviderId, 2);
    EXPECT_STREQ(got.o_KeyProviderName, "kms");
    EXPECT_EQ(got.o_EncType, 4);
    EXPECT_EQ(set(5, "x", "y", 1), 3003);
}

TEST_F(KeyBodies, PasswordKeyOperationsKeepTheMasterKeyParameterInStep) {
    auto get = [](const char* provider = "") {
        ArchGetZkPwdV5EncryptionInfo proc(nullptr);
        proc.setValues(provider);
        EXPECT_EQ(getOneRow(&proc, false, -1, 0), 0);
        return *proc.getDataPtr();
    };
    auto set = [](int operation, const char* key, const char* masterKey, int provider, int movedToFile,
                  DBtran* tran = nullptr, int cipher = 3) {
        ArchSetZkPwdV5EncryptionInfo proc(tran);
        proc.setValues(operation, key, masterKey, provider, cipher, movedToFile);
        return getOneRow(&proc, false, -1, 0);
    };
    // The reserved data's row and another parameter come first; no operation on the key touches them.
    ASSERT_EQ(catalog.exec("INSERT INTO ArchDeploymentEncProperties (Name, EncData, MasterKeyId, KeyProviderId)"
                           " VALUES ('ReservedData', 'rdata', 'rmk', 2);"
                           "INSERT INTO NBGlobalParam (name, value) VALUES ('Other', 'kept')"),
              0);
    auto othersKept = [this] {
        EXPECT_EQ(catalog.text("SELECT EncData || '/' || MasterKeyId || '/' || KeyProviderId"
                               " FROM ArchDeploymentEncProperties WHERE Name = 'ReservedData'"),
                  "rdata/rmk/2");
        EXPECT_EQ(globalParam("Other"), "kept");
    };
    ArchGetZkPwdV5EncryptionInfo_t got = get();  // the first read: nothing yet
    EXPECT_EQ(got.o_KeyProviderId, 0);
    EXPECT_STREQ(got.o_v5EncKey, "");

    EXPECT_EQ(set(0, "key1", "mk1", 1, 0), 100);
    EXPECT_EQ(globalParam("ZkPwdV5_MasterKeyId"), "mk1");
    EXPECT_EQ(set(2, "", "/keys/mk1.key", 0, 1), 100);  // the master key moves to a file
    got = get();
    EXPECT_STREQ(got.o_v5EncKey, "key1");
    EXPECT_STREQ(got.o_MasterKeyId, "/keys/mk1.key");
    EXPECT_EQ(got.o_IsMasterKeyMovedToFile, 1);
    EXPECT_EQ(got.o_KeyProviderId, 1);
    EXPECT_EQ(set(1, "key1b", "/keys/mk2.key", 1, 0, nullptr, 4), 100);  // a rotation keeps the file
    got = get();
    EXPECT_STREQ(got.o_v5EncKey, "key1b");
    EXPECT_EQ(got.o_IsMasterKeyMovedToFile, 1);
    EXPECT_EQ(got.o_EncType, 4);  // and takes the cipher it was made with
    // A new key over the stored one replaces every fact of it; its master key is the provider's again.
    EXPECT_EQ(set(0, "key2", "mk3", 2, 0, nullptr, 5), 100);
    got = get();
    EXPECT_STREQ(got.o_v5EncKey, "key2");
    EXPECT_STREQ(got.o_MasterKeyId, "mk3");
    EXPECT_EQ(got.o_KeyProviderId, 2);
    EXPECT_EQ(got.o_EncType, 5);
    EXPECT_EQ(got.o_IsMasterKeyMovedToFile, 0);
    EXPECT_EQ(globalParam("ZkPwdV5_MasterKeyId"), "mk3");
    EXPECT_EQ(set(4, "", "/other/mk2.key", 0, 0), 100);
    EXPECT_STREQ(get().o_MasterKeyId, "/other/mk2.key");
    EXPECT_EQ(globalParam("ZkPwdV5_MasterKeyId"), "/other/mk2.key");
    EXPECT_EQ(get("kms").o_NewKeyProviderId, 2);
    EXPECT_EQ(get("nosuch").o_errorCode, 167);

    {  // in the caller's transaction: undone with it, parameter and all
        DBtran tran(false);
        ASSERT_EQ(tran.startTran(), 0);
        EXPECT_EQ(set(3, "", "", 0, 0, &tran), 100);
        tran.rollbackTran();
    }
    EXPECT_EQ(globalParam("ZkPwdV5_MasterKeyId"), "/other/mk2.key");
    othersKept();
    EXPECT_EQ(set(3, "", "", 0, 0), 100);  // a reset clears the key
    EXPECT_EQ(get().o_KeyProviderId, 0);
    EXPECT_EQ(globalParam("ZkPwdV5_MasterKeyId"), "");
    othersKept();
    EXPECT_EQ(set(9, "", "", 0, 0), 3003);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM NBGlobalParam WHERE name = 'ZkPwdV5_MasterKeyId'"), 1);

    // A rotation to another provider ends the file: its master key id is no path.
    EXPECT_EQ(set(0, "key2", "mk3", 1, 0), 100);
    EXPECT_EQ(set(2, "", "/keys/mk3.key", 0, 1), 100);
    EXPECT_EQ(set(1, "key2b", "kms-uid-1", 2, 0), 100);
    EXPECT_EQ(get().o_IsMasterKeyMovedToFile, 0);
    EXPECT_EQ(set(1, "key2c", "wrapped-mk", 1, 0), 100);  // and back to the built-in one keeps it in the catalogue
    EXPECT_EQ(get().o_IsMasterKeyMovedToFile, 0);
    EXPECT_EQ(globalParam("ZkPwdV5_MasterKeyId"), "wrapped-mk");
    // So does a rotation to a provider the catalogue does not know, and a new key in place of one in a file.
    EXPECT_EQ(set(2, "", "/keys/mk4.key", 0, 1), 100);
    EXPECT_EQ(set(1, "key2d", "uid-2", 5, 0), 100);
    EXPECT_EQ(get().o_IsMasterKeyMovedToFile, 0);
    EXPECT_EQ(set(2, "", "/keys/mk5.key", 0, 1), 100);
    EXPECT_EQ(set(0, "key3", "mk6", 1, 0), 100);
    EXPECT_EQ(get().o_IsMasterKeyMovedToFile, 0);
}

// Copies 101 (store 8) and 103 (whose pair is copy 110's) are copied from
// copies 100 and 1. Keys of copy 100, which has no source copy, and keys under
// the client's key only or re-keyed already (flag 4096) wait for nothing.
TEST_F(KeyBodies, KeysToAdjustAreThoseStillWrappedForTheSourceCopyInKeyOrder) {
    ASSERT_EQ(catalog.exec(
                  "INSERT INTO archGroupCopy (id, archGroupId) VALUES (1, 10);"
                  "UPDATE archGroupCopy SET sourceCopyId = 100, SIDBStoreId = 8 WHERE id = 101;"
                  "UPDATE archGroupCopy SET sourceCopyId = 1, SIDBStoreId = 7 WHERE id = 103;"
                  "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, flags, encRSA, encKey) VALUES"
                  " (2, 2, 101, 0, 5, 'f2'), (1, 3, 101, 0, 4, 'f1q3'), (1, 2, 103, 1, 4, 'f1c103'),"
                  " (1, 2, 101, 0, 4, 'f1'), (3, 2, 101, 4096, 4, 'done'), (4, 2, 101, 0, 1, 'client'),"
                  " (5, 2, 100, 0, 4, 'source');"
                  "INSERT INTO archFileSIDBKeys (archFileId, quadrelId, archCopyId, SIDBStoreId, encRSA, encKey) VALUES"
                  " (2, 2, 101, 8, 4, 's2'), (1, 3, 101, 8, 4, 's1q3'), (1, 2, 103, 7, 4, 's1c103'),"
                  " (1, 2, 101, 9, 4, 's1s9'), (1, 2, 101, 8, 4, 's1'), (4, 2, 101, 8, 1, 'client'),"
                  " (5, 2, 100, 8, 4, 'source')"),
              0);
    // File, deployment, copy, store, key, encRSA, source copy, the copy whose pair wraps for it.
    using Row = std::tuple<int, int, int, int, std::string, int, int, int>;
    auto keys = [](int mode) {
        ArchGetEncKeysToAdjust proc(nullptr);
        proc.setValues(mode);
        return allRows(proc, [](const ArchGetEncKeysToAdjust_t& r) {
            return Row{r.o_archFileId, r.o_quadrelId, r.o_destCopyId, r.o_destSIDBStoreId,
                       r.o_encKey,     r.o_encRSA,    r.o_srcCopyId,  r.o_destKeyCopyId};
        });
    };
    // Mode 2: the archive file copies, with their copy's store.
    EXPECT_EQ(keys(2), (std::vector<Row>{{1, 2, 101, 8, "f1", 4, 100, 101},
                                         {1, 2, 103, 7, "f1c103", 4, 1, 110},
                                         {1, 3, 101, 8, "f1q3", 4, 100, 101},
                                         {2, 2, 101, 8, "f2", 5, 100, 101}}));
    // Any other mode: the keys in the dedup stores, each with its own store.
    EXPECT_EQ(keys(1), (std::vector<Row>{{1, 2, 101, 8, "s1", 4, 100, 101},
                                         {1, 2, 101, 9, "s1s9", 4, 100, 101},
                                         {1, 2, 103, 7, "s1c103", 4, 1, 110},
                                         {1, 3, 101, 8, "s1q3", 4, 100, 101},
                                         {2, 2, 101, 8, "s2", 4, 100, 101}}));
}

class EncryptionSettingsBodies : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        // Client 5 (subclient 50) encrypts, under company 9; copy 100 deduplicates in store 8 and
        // encrypts with its own cipher, copy 101 deduplicates in store 9 and stores its data plain.
        // Subclient 52 of another client has settings of its own.
        ASSERT_EQ(catalog.exec(
                      "INSERT INTO APP_Client (id, name) VALUES (5, 'c5');"
                      "INSERT INTO APP_Application (id, clientId, appTypeId) VALUES (50, 5, 33);"
                      "INSERT INTO archGroupCopy (id, archGroupId, SIDBStoreId, encType, encKeyLen) VALUES"
                      " (100, 10, 8, 6, 192), (101, 10, 9, 0, 0);"
                      "INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal, modified) VALUES"
                      " (5, 'Encryption', '1', 0), (5, 'restore access', '1', 0), (5, 'DR Tool Access', '1', 0),"
                      " (5, 'RSA Public Key', 'pub5', 0), (5, 'RSA Private Key BPF', 'bpf5', 0),"
                      " (5, 'RSA Private Key UPF', 'upf5', 0), (5, 'Company Id', '9', 0),"
                      " (5, 'Encryption', '0', 1500);"  // a replaced value does not count
                      "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified) VALUES"
                      " (50, 'Encryption', '2', 0), (50, 'Encryption Type', '3', 0),"
                      " (50, 'Encryption Key Length', '256', 0), (50, 'Encryption', '0', 1500),"
                      " (52, 'Encryption', '1', 0), (52, 'Encryption Type', '4', 0),"
                      " (52, 'Encryption Key Length', '128', 0);"
                      "INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, jobId, cTime) VALUES"
                      " (1, 2, 'af1', 10, 50, 77, 123), (2, 2, 'af2', 10, 50, 77, 124), (3, 2, 'af3', 10, 50, 78, 125);"
                      "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, flags, encRSA, encKeyType, encKey,"
                      " encKeyId) VALUES (1, 2, 100, 16, 2, 5, 'k1', 0), (2, 2, 100, 0, 2, 0, '', 40),"
                      " (3, 2, 100, 0, 2, 0, '', 40), (3, 2, 101, 0, 2, 0, '', 40), (1, 2, 101, 0, 0, 0, '', 41);"),
                  0);
    }
};

TEST_F(EncryptionSettingsBodies, BackupInfoGathersClientSubclientAndCopySettings) {
    ArchBackupEncryptionInfo proc(nullptr);
    proc.setValues(50, 100);
    ASSERT_EQ(getOneRow(&proc, false, -1, 0), 0);
    const ArchBackupEncryptionInfo_t& got = *proc.getDataPtr();
    EXPECT_EQ(got.o_clientId, 5);
    EXPECT_EQ(got.o_appTypeId, 33);
    EXPECT_EQ(got.o_encryption, 1);
    EXPECT_EQ(got.o_restoreAccess, 1);
    EXPECT_EQ(got.o_drToolAccess, 1);
    EXPECT_EQ(got.o_subclientEnc, 2);
    EXPECT_EQ(got.o_encType, 6);  // the copy's cipher and length, not the subclient's
    EXPECT_EQ(got.o_encKeyLen, 192);
    EXPECT_EQ(got.o_SIDBStoreId, 8);
    EXPECT_STREQ(got.o_RSAPubKey, "pub5");
    EXPECT_STREQ(got.o_RSAPriKeyUPF, "upf5");
    EXPECT_EQ(got.o_companyId, 9);

    ArchBackupEncryptionInfo unknown(nullptr);  // no such subclient: no encryption
    unknown.setValues(51, 100);
    ASSERT_EQ(getOneRow(&unknown, false, -1, 0), 0);
    EXPECT_EQ(unknown.getDataPtr()->o_clientId, 0);
    EXPECT_EQ(unknown.getDataPtr()->o_encryption, 0);
    EXPECT_EQ(unknown.getDataPtr()->o_SIDBStoreId, 8);

    ArchBackupEncryptionInfo onCopy101(nullptr);  // the store is the asked copy's; that copy does not encrypt
    onCopy101.setValues(50, 101);
    ASSERT_EQ(getOneRow(&onCopy101, false, -1, 0), 0);
    EXPECT_EQ(onCopy101.getDataPtr()->o_SIDBStoreId, 9);
    EXPECT_EQ(onCopy101.getDataPtr()->o_encryption, 0);
    EXPECT_EQ(onCopy101.getDataPtr()->o_encType, 0);
    EXPECT_EQ(onCopy101.getDataPtr()->o_clientId, 5);

    // Of two current rows of a property, the newer one counts.
    ASSERT_EQ(catalog.exec("INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal, modified) VALUES"
                           " (5, 'Company Id', '11', 0);"
                           "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified) VALUES"
                           " (50, 'Encryption', '3', 0)"),
              0);
    ArchBackupEncryptionInfo newer(nullptr);
    newer.setValues(50, 100);
    ASSERT_EQ(getOneRow(&newer, false, -1, 0), 0);
    EXPECT_EQ(newer.getDataPtr()->o_companyId, 11);
    EXPECT_EQ(newer.getDataPtr()->o_subclientEnc, 3);
}

TEST_F(EncryptionSettingsBodies, FileInfoGivesTheStoredKeyOrARowThatCountsAsNotFound) {
    auto info = [](int archFileId, int copyId) {
        ArchFileEncryptionInfo proc(nullptr);
        proc.setValues(archFileId, 2, copyId);
        EXPECT_EQ(getOneRow(&proc, false, -1, 0), 0);
        return *proc.getDataPtr();
    };
    const ArchFileEncryptionInfo_t got = info(1, 100);
    EXPECT_STREQ(got.o_name, "af1");
    EXPECT_EQ(got.o_archGroupId, 10);
    EXPECT_EQ(got.o_cTime, 123);
    EXPECT_EQ(got.o_jobId, 77);
    EXPECT_EQ(got.o_appId, 50);
    EXPECT_EQ(got.o_clientId, 5);
    EXPECT_EQ(got.o_AFC_flags, 16);
    EXPECT_EQ(got.o_encRSA, 2);
    EXPECT_EQ(got.o_encKeyType, 5);
    EXPECT_STREQ(got.o_encKey, "k1");
    EXPECT_EQ(got.o_encKeyId, 0);
    EXPECT_EQ(got.o_drToolAccess, 1);
    EXPECT_STREQ(got.o_rsaPriKey, "upf5");  // the form that access mode 1 hands out
    EXPECT_EQ(got.o_subclientEnc, 2);
    EXPECT_EQ(got.o_appEncType, 3);
    EXPECT_EQ(got.o_appEncKeyLen, 256);
    EXPECT_EQ(got.o_SIDBStoreId, 8);
    EXPECT_EQ(got.o_companyId, 9);
    ASSERT_EQ(catalog.exec("INSERT INTO ArchEncKeys (encKeyId, quadrelId, archCopyId, clientId, encRSA, encKeyType,"
                           " encKey) VALUES (40, 2, 100, 5, 16, 4, 'shared40')"),
              0);
    const ArchFileEncryptionInfo_t shared = info(2, 100);  // its key lives in the shared key store
    EXPECT_EQ(shared.o_encKeyId, 40);
    EXPECT_STREQ(shared.o_encKey, "shared40");
    EXPECT_EQ(shared.o_encRSA, 16);
    EXPECT_EQ(shared.o_encKeyType, 4);
    ArchFileEncryptionInfo dangling(nullptr);  // shared key 41 has no entry: no answer, not "no key"
    dangling.setValues(1, 2, 101);
    const int rc = getOneRow(&dangling, false, -1, 0);
    ASSERT_NE(rc, 0);
    EXPECT_NE(std::string(dangling.getErrorStr(rc)).find("shared key 41 is missing"), std::string::npos);

    // File 4 is deployment 3's; deployment 2 has only a copy row of that id on 101.
    ASSERT_EQ(catalog.exec("INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, jobId, cTime) VALUES"
                           " (4, 3, 'af4', 10, 50, 79, 126);"
                           "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, flags, encRSA, encKeyType,"
                           " encKey, encKeyId) VALUES (4, 3, 100, 16, 2, 5, 'k4', 0), (4, 2, 101, 16, 2, 5, 'k4', 0)"),
              0);
    for (auto [archFileId, copyId] : {std::pair{2, 101}, {4, 100}, {4, 101}}) {  // none in deployment 2
        const ArchFileEncryptionInfo_t missing = info(archFileId, copyId);
        EXPECT_EQ(missing.o_jobId, 0) << archFileId << " on " << copyId;
        EXPECT_EQ(missing.o_AFC_flags, 0);
        EXPECT_STREQ(missing.o_name, "");
    }

    EXPECT_EQ(info(3, 101).o_SIDBStoreId, 9);  // the store of the file's own copy
    // On copy 102 file 2 keeps a key text of its own beside a shared key id, and file 3 has no key.
    ASSERT_EQ(catalog.exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, encRSA, encKeyType, encKey,"
                           " encKeyId) VALUES (2, 2, 102, 2, 5, 'own2', 40), (3, 2, 102, 0, 0, '', 0)"),
              0);
    const ArchFileEncryptionInfo_t own = info(2, 102);
    EXPECT_STREQ(own.o_encKey, "own2");
    EXPECT_EQ(own.o_encRSA, 2);
    EXPECT_EQ(own.o_encKeyType, 5);
    const ArchFileEncryptionInfo_t plain = info(3, 102);
    EXPECT_EQ(plain.o_jobId, 78);
    EXPECT_STREQ(plain.o_encKey, "");
    // File 6's subclient is gone and copy 102 is not in the catalogue: no client, type or store.
    ASSERT_EQ(catalog.exec("INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, jobId) VALUES"
                           " (6, 2, 'af6', 10, 59, 80);"
                           "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, encRSA, encKeyType, encKey)"
                           " VALUES (6, 2, 102, 0, 5, 'k6')"),
              0);
    const ArchFileEncryptionInfo_t orphan = info(6, 102);
    EXPECT_EQ(orphan.o_jobId, 80);
    EXPECT_EQ(orphan.o_appId, 59);
    EXPECT_EQ(orphan.o_clientId, 0);
    EXPECT_EQ(orphan.o_appTypeId, 0);
    EXPECT_EQ(orphan.o_SIDBStoreId, 0);
}

TEST_F(EncryptionSettingsBodies, FileInfoHandsOutThePrivateKeyFormOfTheDisasterRecoveryMode) {
    const struct {
        const char* mode;
        const char* form;
    } cases[] = {{"0", "bpf5"}, {"1", "upf5"}, {"2", ""}};
    for (const auto& c : cases) {
        ASSERT_EQ(catalog.exec(std::string("UPDATE APP_ClientProp SET attrVal = '") + c.mode +
                               "' WHERE componentNameId = 5 AND attrName = 'DR Tool Access'"),
                  0);
        ArchFileEncryptionInfo proc(nullptr);
        proc.setValues(1, 2, 100);
        ASSERT_EQ(getOneRow(&proc, false, -1, 0), 0);
        EXPECT_STREQ(proc.getDataPtr()->o_rsaPriKey, c.form) << "mode " << c.mode;
    }
}

TEST_F(EncryptionSettingsBodies, SharedKeyListsTheOtherFilesOfTheCopy) {
    auto sharing = [](int encKeyId, int archFileId) {
        ArchGetArchFileListByEncKeyId proc(nullptr);
        proc.setValues(900, 2, 100, encKeyId, archFileId, 0);
        return allRows(proc, [](const ArchGetArchFileListByEncKeyId_t& row) {
            EXPECT_EQ(row.o_archCopyId, 100);
            EXPECT_EQ(row.o_quadrelId, 2);
            return row.o_archFileId;
        });
    };
    ASSERT_EQ(catalog.exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, encKeyId) VALUES (4, 3, 100, 40)"),
              0);  // another deployment's file under the same key id
    EXPECT_EQ(sharing(40, 2), std::vector<int>{3});
    EXPECT_EQ(sharing(40, 9), (std::vector<int>{2, 3}));
    EXPECT_EQ(sharing(41, 1), std::vector<int>{});  // shared on another copy only
    EXPECT_EQ(sharing(0, 1), std::vector<int>{});
    EXPECT_EQ(sharing(0, 2), std::vector<int>{});  // no shared key: not the other files without one
}

TEST_F(EncryptionSettingsBodies, ClientOfAnArchFileWithItsCompanyWhenAsked) {
    auto owner = [](int archFileId, int selector) {
        ArchClientByArchFile proc(nullptr);
        proc.setValues(archFileId, 2, selector);
        const int rc = getOneRow(&proc, false, -1, 0);
        return std::tuple{rc, proc.getDataPtr()->o_clientId, proc.getDataPtr()->o_companyId};
    };
    // File 4 is of client 6's subclient 60; file 5 is only deployment 3's; file 6's subclient is unknown.
    ASSERT_EQ(catalog.exec("INSERT INTO APP_Application (id, clientId, appTypeId) VALUES (60, 6, 33);"
                           "INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, jobId, cTime) VALUES"
                           " (4, 2, 'af4', 10, 60, 79, 126), (5, 3, 'af5', 10, 50, 79, 127),"
                           " (6, 2, 'af6', 10, 61, 79, 128)"),
              0);
    EXPECT_EQ(owner(1, 0), std::tuple(0, 5, 0));
    EXPECT_EQ(owner(1, 1), std::tuple(0, 5, 9));
    EXPECT_EQ(owner(4, 0), std::tuple(0, 6, 0));
    EXPECT_EQ(owner(6, 0), std::tuple(0, 0, 0));
    EXPECT_EQ(std::get<0>(owner(99, 0)), 100);  // no such archive file
    EXPECT_EQ(std::get<0>(owner(5, 0)), 100);
}

TEST_F(EncryptionSettingsBodies, EncKeyCursorListsTheKeysInListOrderWithWhatOpensThem) {
    ASSERT_EQ(catalog.exec("INSERT INTO ArchEncKeys (encKeyId, quadrelId, archCopyId, clientId, encRSA, encKeyType,"
                           " encKey) VALUES (40, 2, 100, 5, 16, 4, 'shared40');"
                           "INSERT INTO archGroup (id, defaultCopy) VALUES (11, 110);"
                           "INSERT INTO archCopyToGlobalPolicy (copyId, globalPolicyId) VALUES (101, 11)"),
              0);
    using Row = std::tuple<int, int, int, std::string, int, int, std::string, int>;
    auto list = [](const std::string& ids, int copyId) {
        ArchFileEncKeyCursor cursor(nullptr);
        cursor.setValues(ids.c_str(), 2, copyId, 0);
        return allRows(cursor, [](const ArchFileEncKeyCursor_t& r) {
            return Row{r.archFileId, r.encRSA, r.encKeyType, r.encKey, r.encKeyId, r.restoreAccess, r.rsaPriKey,
                       r.keyCopyId};
        });
    };
    // File 9 has no copy: no row. File 2's key lives in the shared key store.
    EXPECT_EQ(list("SELECT 3 UNION ALL SELECT 9 UNION ALL SELECT 1 UNION ALL SELECT 2", 100),
              (std::vector<Row>{{3, 16, 4, "shared40", 40, 1, "bpf5", 100},
                                {1, 2, 5, "k1", 0, 1, "bpf5", 100},
                                {2, 16, 4, "shared40", 40, 1, "bpf5", 100}}));
    // Copy 101 uses the pair of its global policy's default copy; copy 102's global policy has
    // none yet, so it uses its own.
    EXPECT_EQ(list("SELECT 3", 101), (std::vector<Row>{{3, 16, 4, "shared40", 40, 1, "bpf5", 110}}));
    ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, defaultCopy) VALUES (12, 0);"
                           "INSERT INTO archCopyToGlobalPolicy (copyId, globalPolicyId) VALUES (102, 12);"
                           "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, encRSA, encKeyType, encKey)"
                           " VALUES (3, 2, 102, 2, 5, 'k3')"),
              0);
    EXPECT_EQ(list("SELECT 3", 102), (std::vector<Row>{{3, 2, 5, "k3", 0, 1, "bpf5", 102}}));
    EXPECT_EQ(list("", 100), std::vector<Row>{});
    // An id too wide for the column names no file, not file 3 of its low half.
    EXPECT_EQ(list("SELECT 4294967299 UNION ALL SELECT 1", 100),
              (std::vector<Row>{{1, 2, 5, "k1", 0, 1, "bpf5", 100}}));
    // An id from 2^31 to 2^32 - 1 names the file its column holds as the negative number.
    ASSERT_EQ(catalog.exec("INSERT INTO archFile (id, quadrelId, appId) VALUES (-5, 2, 50);"
                           "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, encRSA, encKeyType, encKey)"
                           " VALUES (-5, 2, 100, 2, 5, 'k-5')"),
              0);
    EXPECT_EQ(list("SELECT 4294967291 UNION ALL SELECT -5", 100),
              (std::vector<Row>{{-5, 2, 5, "k-5", 0, 1, "bpf5", 100}, {-5, 2, 5, "k-5", 0, 1, "bpf5", 100}}));

    // Near misses: file 5 is deployment 3's; file 6 is on copy 101 only; file 7's copy
    // row is deployment 2's but the file is deployment 3's.
    ASSERT_EQ(catalog.exec("INSERT INTO archFile (id, quadrelId, appId) VALUES (5, 3, 50), (6, 2, 50), (7, 3, 50);"
                           "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, encRSA, encKeyType, encKey)"
                           " VALUES (5, 3, 100, 2, 5, 'k5'), (6, 2, 101, 2, 5, 'k6'), (7, 2, 100, 2, 5, 'k7')"),
              0);
    EXPECT_EQ(list("SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7", 100), std::vector<Row>{});

    // File 8's subclient is gone: no client's settings open its key, not even those of client 1.
    ASSERT_EQ(catalog.exec("INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal, modified) VALUES"
                           " (1, 'restore access', '1', 0), (1, 'RSA Private Key BPF', 'bpf1', 0);"
                           "INSERT INTO archFile (id, quadrelId, appId) VALUES (8, 2, 59);"
                           "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, encRSA, encKeyType, encKey)"
                           " VALUES (8, 2, 100, 0, 5, 'k8')"),
              0);
    EXPECT_EQ(list("SELECT 8", 100), (std::vector<Row>{{8, 0, 5, "k8", 0, 0, "", 100}}));

    // File 1's copy 101 names shared key 41, which has no entry: no list, never a file without key.
    ArchFileEncKeyCursor dangling(nullptr);
    dangling.setValues("SELECT 1", 2, 101, 0);
    const int rc = getOneRow(&dangling, false, -1, 0);
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, 100);
    EXPECT_NE(std::string(dangling.getErrorStr(rc)).find("shared key 41 is missing"), std::string::npos);
}

TEST_F(EncryptionSettingsBodies, EncKeyCursorRunsNothingButAListOfIds) {
    for (const char* text : {"SELECT 1; DELETE FROM archFileCopy", "SELECT 1 UNION SELECT 2", "1, 2",
                             "SELECT id FROM archFile", "SELECT 1 UNION ALL SELECT 2 ", "select 1", "SELECT 1.5",
                             "SELECT 1 -- comment"}) {
        ArchFileEncKeyCursor cursor(nullptr);
        cursor.setValues(text, 2, 100, 0);
        EXPECT_EQ(getOneRow(&cursor, false, -1, 0), 3004) << text;
    }
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archFileCopy"), 5);
}

// Job 1 of deployment 3 comes by job id before job 2 of deployment 2.
TEST(FinishedJobKeys, ListsUnprocessedJobsUntilTheCleanUpMarksThem) {
    zk::test::TestCatalog catalog;
    ASSERT_EQ(catalog.exec("INSERT INTO history.JMJobInfoHistory (jobId, quadrelId, rstTaskId, flags, createTime)"
                           " VALUES (1, 2, 11, 0, 100), (2, 2, -1, 4, 200), (3, 2, 0, 1, 300), (1, 3, 0, 0, 400)"),
              0);
    auto finished = [](int processedBit = 1) {
        JMGetFinishedJobList proc(nullptr);
        proc.setValues(processedBit);
        return allRows(proc, [](const JMGetFinishedJobList_t& row) {
            return std::tuple{row.o_jobId, row.o_quadrelId, row.o_RowCount};
        });
    };
    using Rows = std::vector<std::tuple<int, int, int>>;  // job, deployment, number of rows
    EXPECT_EQ(finished(), (Rows{{1, 2, 3}, {1, 3, 3}, {2, 2, 3}}));
    EXPECT_EQ(finished(4), (Rows{{1, 2, 2}, {1, 3, 2}})) << "job 2 holds bit 4";

    JMJobInfoHistory history(nullptr);
    history.setWhere("jobId = %d AND quadrelId = %d", 2, 2);
    ASSERT_EQ(history.rowUpdate("flags = (flags | %d)", 1), 0);
    EXPECT_EQ(finished(), (Rows{{1, 2, 2}, {1, 3, 2}}));
    EXPECT_EQ(catalog.scalar("SELECT flags FROM history.JMJobInfoHistory WHERE jobId = 2"), 5);
}

TEST(KeyProviderAssociations, ListsTheCopiesCompaniesAndDeploymentOfAProvider) {
    zk::test::TestCatalog catalog;
    ASSERT_EQ(catalog.exec("INSERT INTO ArchCopyEncProperties (CopyId, KeyProviderId) VALUES"
                           " (100, 2), (101, 3), (99, 2);"
                           "INSERT INTO ArchCompanyEncProperties (CompanyId, KeyProviderId) VALUES (7, 2);"
                           "INSERT INTO ArchDeploymentEncProperties (Name, KeyProviderId) VALUES"
                           " ('ReservedData', 2), ('ZkPwdV5EncKey', 2)"),
              0);
    auto entities = [](int provider) {
        ArchGetEncKeyProviderAssociations proc(nullptr);
        proc.setValues(provider);
        return allRows(proc, [](const ArchGetEncKeyProviderAssociations_t& row) {
            return std::pair{row.o_entityType, row.o_entityId};
        });
    };
    EXPECT_EQ(entities(2), (std::vector<std::pair<int, int>>{{1, 2}, {18, 99}, {18, 100}, {61, 7}}));
    EXPECT_EQ(entities(3), (std::vector<std::pair<int, int>>{{18, 101}}));
    EXPECT_EQ(entities(4), (std::vector<std::pair<int, int>>{}));  // the first read gives 100
}

}  // namespace
