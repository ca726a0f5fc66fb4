#pragma once
// Copies and companies whose RSA key pairs live under master keys: the
// built-in provider 1, policies 10 (plain), 11 (global, default copy 110) and
// 12 (disaster recovery) with copies 100 and 101 of policy 10, 102 a snapshot
// copy, 103 dependent on policy 11, and 120 of policy 12; the key rows read
// back, and the check that a stored pair still works.
#include <memory>
#include <string>
#include <vector>

#include "Db/Tbl/ArchCompanyEncProperties.h"
#include "Db/Tbl/ArchCopyEncProperties.h"
#include "Db/Tbl/ArchMasterKeyToRevoke.h"
#include "keys/providers/MasterKeyRecords.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBMutation.h"
#include "platform/msg/EncKeyProviderMsgs.h"
#include "platform/seams/Seams.h"
#include "tests/keys/KeysTestKit.h"

namespace zk::test {

// A key row as stored (found false when there is none).
struct KeyRow {
    bool found = false;
    std::string publicKey, privateKey, masterKeyId;
    int keyProviderId = 0, encType = 0;
};

// A revoke-list row.
struct RevokeRow {
    int entityId, entityType;
    std::string oldMasterKeyId;
    int oldKeyProviderId;
    std::string newMasterKeyId;
    int newKeyProviderId;
    long long revokeTime;
};

class MasterKeysTest : public KeysTest {
protected:
    void SetUp() override {
        KeysTest::SetUp();
        zk::seams::setWallClock([this] { return now; });
        addProvider(1, 1, 3, 256, "NULL", "builtin");
        ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, defaultCopy, type) VALUES (10, 100, 1), (11, 110, 1), "
                               "(12, 120, 2);"
                               "INSERT INTO archGroupCopy (id, archGroupId, isSnapCopy) VALUES (100, 10, 0), "
                               "(101, 10, 0), (102, 10, 1), (103, 10, 0), (110, 11, 0), (120, 12, 0);"
                               "INSERT INTO archCopyToGlobalPolicy (copyId, globalPolicyId) VALUES (103, 11);"),
                  0);
    }

    // A provider row whose Properties hold the record.
    void addProviderWith(int id, int type, int keyLength, const std::string& name,
                         const App::EncKeyProviderProperties& record) {
        std::string xml;
        record.serializeXml(xml);
        addProvider(id, type, 3, keyLength, quoted(xml), name);
    }
    // An AWS KMS provider of the stand-in's account (access key "AKID", secret "secret", region "us-east-1").
    void addAwsProvider(int id, const std::string& name) {
        std::string storedSecret;
        ASSERT_EQ(ZKPassword::encrypt("secret", storedSecret), ZKPassword::kOk);
        App::EncKeyProviderProperties record;
        record.setText(App::EncKeyProviderProperties::kRegion, "us-east-1");
        auto account = std::make_unique<App::UserCredentials>();
        account->setText(App::UserCredentials::kUserName, "AKID");
        account->setText(App::UserCredentials::kPassword, storedSecret);
        record.setRecord(App::EncKeyProviderProperties::kAccountCredentials, std::move(account));
        addProviderWith(id, 3, 256, name, record);
    }

    static KeyRow copyKeys(int copyId) {
        const zk::db::mutation::TestsOwnSql own;  // the reads back are the test's, not the code's under test
        ArchCopyEncProperties table(nullptr);
        table.setWhere("CopyId = %d", copyId);
        return keyRowOf(table, *table.getDataPtr());
    }
    static KeyRow companyKeys(int companyId) {
        const zk::db::mutation::TestsOwnSql own;
        ArchCompanyEncProperties table(nullptr);
        table.setWhere("CompanyId = %d", companyId);
        return keyRowOf(table, *table.getDataPtr());
    }

    static std::vector<RevokeRow> revokeRows() {
        const zk::db::mutation::TestsOwnSql own;
        ArchMasterKeyToRevoke table(nullptr);
        std::vector<RevokeRow> rows;
        int state = 0;
        while (getNextRow(&table, &state, -1, 0) == 0) {
            const ArchMasterKeyToRevoke_t& r = *table.getDataPtr();
            rows.push_back({r.EntityId, r.EntityType, r.OldMasterKeyId, r.OldKeyProviderId, r.NewMasterKeyId,
                            r.NewKeyProviderId, r.RevokeTime});
        }
        return rows;
    }

    // The private key of a key row opened under its master key; empty when it does not open.
    static ZkcBucket openPriKey(const KeyRow& row, int entityId, int entityType, const MasterKeyProps_t& props = {}) {
        DecryptKeyUsingMasterKeyArgs_t args;
        args.entityId = entityId;
        args.entityType = entityType;
        args.masterKeyId = row.masterKeyId;
        args.encryptedKey = row.privateKey;
        args.encType = row.encType;
        args.keyProviderId = row.keyProviderId;
        args.props = props;
        DecryptKeyUsingMasterKeyRet_t ret;
        return AMEncryption().decryptKeyUsingMasterKey(args, ret) == 0 ? ret.key : ZkcBucket();
    }

    // A data key wrapped under the row's public key: what backups stored before a rotation.
    static ZkcBucket wrapUnderPublicKey(const KeyRow& row, const ZkcBucket& dataKey) {
        return Zkc::encryptDataKey(dataKey, Zkc::unWrapKey(row.publicKey));
    }

    // Whether a data key wrapped under the row's public key opens with its private key.
    static bool pairWorks(const KeyRow& row, int entityId, int entityType, const MasterKeyProps_t& props = {}) {
        const ZkcBucket dataKey = Zkc::getRand(32);
        const ZkcBucket priKey = openPriKey(row, entityId, entityType, props);
        return !priKey.empty() && Zkc::decryptDataKey(wrapUnderPublicKey(row, dataKey), priKey) == dataKey;
    }

    int64_t now = 1'700'000'000;

private:
    template <class Table, class Record>
    static KeyRow keyRowOf(Table& table, const Record& r) {
        KeyRow row;
        if (getOneRow(&table, false, -1, 0) != 0) return row;
        row.found = true;
        row.publicKey = r.PubKey;
        row.privateKey = r.PriKey;
        row.masterKeyId = r.MasterKeyId;
        row.keyProviderId = r.KeyProviderId;
        row.encType = r.EncType;
        return row;
    }
};

}  // namespace zk::test
