// The built-in key provider: master keys in the catalogue form and in key
// files, their round trip, and revocation.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "keys/providers/KeyProvider.h"
#include "keys/providers/ZKKeyProvider.h"
#include "platform/crypto/Zkc.h"
#include "tests/keys/KeysTestKit.h"

namespace {

// Runs the built-in provider through create, get and revoke with the key held in either of two
// ways: as wrapped text that serves as the id itself, or in a private file whose path is the id.
// The helpers fill the argument records, and the wall clock is pinned to a member so that the
// names of key files can be predicted. Opening a key depends on the pass-phrase file in the test
// folder, not on the entity that is named. Revoking does depend on the entity, because the
// provider deletes a file only if its name fits the entity and the deployment.
class BuiltInProvider : public zk::test::KeysTest {
protected:
    void SetUp() override {
        KeysTest::SetUp();
        // The clock reads the member at each call, so the time stays still unless a test changes
        // it. The time is the last part of a key file's name.
        zk::seams::setWallClock([this] { return now; });
    }

    int create(int entityId, int entityType, bool inFile, const std::string& keyFolder, CreateMasterKeyRet_t& ret) {
        CreateMasterKeyArgs_t args;
        args.entityId = entityId;
        args.entityType = entityType;
        args.masterKeyInFile = inFile;
        args.keyFolder = keyFolder;
        return provider.createMasterKey(args, ret);
    }
    // Asks as entity 35 of type 18 whatever entity the key was made for. The round trips below
    // rely on this: keys made for entity 2 open all the same.
    int get(const std::string& id, bool inFile, GetMasterKeyRet_t& ret) {
        GetMasterKeyArgs_t args;
        args.entityId = 35;
        args.entityType = 18;
        args.masterKeyId = id;
        args.masterKeyInFile = inFile;
        return provider.getMasterKey(args, ret);
    }
    // The entity matters here, because the name of the file is checked against it. The defaults
    // match the keys that are made for entity 35 of type 18.
    int revoke(const std::string& id, bool inFile, int entityId = 35, int entityType = 18) {
        RevokeMasterKeyArgs_t args;
        args.entityId = entityId;
        args.entityType = entityType;
        args.masterKeyId = id;
        args.masterKeyInFile = inFile;
        return provider.revokeMasterKey(args);
    }

    int64_t now = 1700000000;
    // Cipher type and key length are given as 0, which the provider takes as type 3 and 128 bits.
    // The 77 is the job id that its log lines must carry.
    ZKKeyProvider provider{"built-in", 0, 0, ProviderProperties(), 77, 1, nullptr};
};

TEST_F(BuiltInProvider, MasterKeyRoundTripsInTheCatalogueForm) {
    CreateMasterKeyRet_t first, second;
    ASSERT_EQ(create(2, 1, false, "", first), 0);
    EXPECT_EQ(first.encType, 3);
    EXPECT_EQ(first.masterKeyHex.size(), 32u);  // 128 bits
    EXPECT_FALSE(first.isEncrypted);
    // The id is stored in the clear, so the key must not be readable in it.
    EXPECT_EQ(first.masterKeyId.find(first.masterKeyHex), std::string::npos);
    // The catalogue form is the wrapped text with the wrap flag off.
    EXPECT_EQ(first.masterKeyId, Zkc::wrapKeyToHex(Zkc::unWrapKey(first.masterKeyId), false));
    EXPECT_TRUE(log.contains("Creating default master key for entityId [2] entityType [1]..."));
    EXPECT_TRUE(log.contains("Successfully created default master key for entityId [2] entityType [1]."));

    // The same entity at the same second still gets a new key, so neither value goes into the key.
    ASSERT_EQ(create(2, 1, false, "", second), 0);
    EXPECT_NE(second.masterKeyHex, first.masterKeyHex);
    EXPECT_NE(second.masterKeyId, first.masterKeyId);

    GetMasterKeyRet_t got;
    ASSERT_EQ(get(first.masterKeyId, false, got), 0);
    EXPECT_EQ(got.masterKeyHex, first.masterKeyHex);
    EXPECT_FALSE(got.isDecrypted);
    EXPECT_TRUE(log.contains("Successfully got default master key of length [128]."));
    // This loop comes before the second provider is made, since that one logs under job 0 and
    // would break the check on the job id.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.jobId, 77);
        EXPECT_EQ(line.text.find(first.masterKeyHex), std::string::npos);  // the master key is never logged
    }

    // A 256-bit provider makes 32 bytes.
    ZKKeyProvider wide("wide", 3, 256, ProviderProperties(), 0, 1, nullptr);
    CreateMasterKeyRet_t big;
    ASSERT_EQ(wide.createMasterKey(CreateMasterKeyArgs_t(), big), 0);
    EXPECT_EQ(big.masterKeyHex.size(), 64u);
}

TEST_F(BuiltInProvider, MasterKeyRoundTripsThroughAPrivateKeyFileAndIsRevoked) {
    const struct {
        int entityId, entityType;
        // Entity id and type are joined without a separator, so 2 and 1 give 21, and 35 and 18
        // give 3518. The deployment's GUID and the pinned time follow.
        const char* prefix;
    } cases[] = {{2, 1, "MasterKey_21_guid-1_1700000000"}, {35, 18, "MasterKey_3518_guid-1_1700000000"}};
    for (const auto& c : cases) {
        CreateMasterKeyRet_t made;
        ASSERT_EQ(create(c.entityId, c.entityType, true, folder, made), 0);
        EXPECT_EQ(made.masterKeyId, folder + "/" + c.prefix);
        struct stat info {};
        ASSERT_EQ(stat(made.masterKeyId.c_str(), &info), 0);
        // The mask drops the file type bits. What remains must be read and write for the owner and
        // nothing for others.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        std::string content;
        ASSERT_EQ(FXFile::ReadAll(made.masterKeyId, 4096, content), 0);
        EXPECT_EQ(Zkc::bin2hex(Zkc::unWrapKey(content)).empty(), false);  // the wrapped text alone

        GetMasterKeyRet_t got;
        ASSERT_EQ(get(made.masterKeyId, true, got), 0);
        EXPECT_EQ(got.masterKeyHex, made.masterKeyHex);

        // Emptied so that the search for "Error" covers the revocation alone.
        log.clear();
        EXPECT_EQ(revoke(made.masterKeyId, true, c.entityId, c.entityType), 0);
        EXPECT_FALSE(std::filesystem::exists(made.masterKeyId));
        EXPECT_FALSE(log.contains("Error"));
        EXPECT_TRUE(log.contains("Successfully revoked key."));

        // Revoking it again: the delete fails, the revocation does not.
        log.clear();
        EXPECT_EQ(revoke(made.masterKeyId, true, c.entityId, c.entityType), 0);
        EXPECT_TRUE(log.contains("Error: Failed to delete old key file. Error [No such file or directory]."));
        EXPECT_TRUE(log.contains("Successfully revoked key."));
    }
}

TEST_F(BuiltInProvider, KeyFileFailuresAreReported) {
    CreateMasterKeyRet_t made;
    // The folder is not created on demand. A missing one fails the create with 2, which is also
    // the code for a key file that cannot be opened.
    EXPECT_EQ(create(2, 1, true, folder + "/none", made), 2);
    EXPECT_TRUE(log.contains("Error: Invalid folder [" + folder + "/none]"));
    EXPECT_TRUE(log.contains("Error: Failed to move key to file. ErrorCode [2]"));

    // A second key file for the entity in the same second would replace the
    // first and lose its key: refused, the first stays.
    CreateMasterKeyRet_t first, second;
    ASSERT_EQ(create(2, 1, true, folder, first), 0);
    log.clear();
    // The clock has not moved, so both keys would go to the same name.
    EXPECT_EQ(create(2, 1, true, folder, second), 2);
    EXPECT_TRUE(log.contains("Error: Failed to open file [" + first.masterKeyId + "] for write"));
    GetMasterKeyRet_t got;
    // Reading the first key back proves that the refused write did not truncate the file.
    ASSERT_EQ(get(first.masterKeyId, true, got), 0);
    EXPECT_EQ(got.masterKeyHex, first.masterKeyHex);

    log.clear();
    EXPECT_EQ(get(folder + "/missing", true, got), 2);
    EXPECT_TRUE(log.contains("Error: Failed to open file [" + folder + "/missing] for read"));
    EXPECT_TRUE(log.contains("Error: Failed to read key from file [" + folder + "/missing]. ErrorCode [2]"));
}

TEST_F(BuiltInProvider, GetRefusesMissingAndForeignIds) {
    GetMasterKeyRet_t got;
    EXPECT_EQ(get("", true, got), 2);  // no file is read
    EXPECT_TRUE(log.contains("Error: Default master key was not found in DataBase for entityId [35] entityType [18]."));
    EXPECT_FALSE(log.contains("Reading key from file"));
    // Three ids that fail at different depths: one is not hex, one is hex but no wrapped key, and
    // one unwraps properly but holds random bytes that were not encrypted by this provider. The
    // caller gets 176 for each.
    for (const std::string& foreign : {std::string("not hex"), std::string("00112233"),
                                       Zkc::wrapKeyToHex(Zkc::getRand(16), false)}) {
        log.clear();
        EXPECT_EQ(get(foreign, false, got), 176) << foreign;
        EXPECT_TRUE(log.contains("Error: Failed to decrypt default master key for entityId [35] entityType [18]."));
    }
}

TEST_F(BuiltInProvider, ThePassPhraseFileIsRequiredAndMustBePrivate) {
    CreateMasterKeyRet_t made;
    // Succeeds with the pass-phrase file that the base fixture provides, and yields the id that
    // the next step tries to open.
    ASSERT_EQ(create(2, 1, false, "", made), 0);
    const std::string path = folder + "/builtin-passphrase.key";

    // Another pass-phrase does not open the key.
    std::filesystem::remove(path);
    ASSERT_EQ(FXFile::WritePrivate(path, "another").error, 0);
    GetMasterKeyRet_t got;
    // The provider object is the same as before, so the failure also shows that the pass-phrase is
    // read again for a get and not kept from the create.
    EXPECT_EQ(get(made.masterKeyId, false, got), 176);

    // Group read is the only right added to the private mode, and it is enough for the file to be
    // refused.
    chmod(path.c_str(), 0640);
    log.clear();
    EXPECT_EQ(create(2, 1, false, "", made), 176);
    EXPECT_TRUE(log.contains("cannot read the built-in pass-phrase file [" + path + "]"));
    std::filesystem::remove(path);
    // A missing file gives the same 176 as an unreadable one; no key is made under a default
    // phrase.
    EXPECT_EQ(create(2, 1, false, "", made), 176);
    EXPECT_FALSE(log.contains("another"));
}

TEST_F(BuiltInProvider, RevokeDeletesOnlyAKeyFileOfTheEntity) {
    CreateMasterKeyRet_t made;
    ASSERT_EQ(create(35, 18, true, folder, made), 0);
    std::filesystem::create_directory(folder + "/sub");
    std::ofstream(folder + "/victim") << "x";
    // This name is in order for entity 35 of type 18, but the file lies in a subfolder. It is used
    // at the end, where revoking it has to work.
    std::ofstream(folder + "/sub/MasterKey_3518_guid-1_1") << "x";
    const std::string wrongEntity = folder + "/MasterKey_3618_guid-1_1";
    std::ofstream(wrongEntity) << "x";
    // Each entry breaks one rule for a path: absolute, plain, with a file name made of the entity,
    // the deployment's GUID and a time in digits. The entry with the real key's name resolves to
    // an existing file, so only the check on the path keeps that key from being deleted.
    const std::string refused[] = {
        folder + "/victim",
        "MasterKey_3518_guid-1_1",                             // relative
        folder + "/sub/../MasterKey_3518_guid-1_1700000000",   // not a plain path
        folder + "/sub/../victim",
        wrongEntity,
        folder + "/MasterKey_3518_guid-2_1",                   // another deployment
        folder + "/MasterKey_3518_guid-1_",                    // no time
        folder + "/MasterKey_3518_guid-1_12a",
        folder + "/MasterKey_35_1_guid-1_1",                   // the moved form of another entity
    };
    for (const std::string& path : refused) {
        log.clear();
        // A refused delete does not fail the revocation: the result is 0 and the refusal is found
        // in the log.
        EXPECT_EQ(revoke(path, true), 0) << path;
        EXPECT_TRUE(log.contains("Error: Failed to delete old key file.")) << path;
        EXPECT_TRUE(log.contains("Successfully revoked key.")) << path;
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "/victim"));
    EXPECT_TRUE(std::filesystem::exists(wrongEntity));
    // The real key was named through "/sub/../" above and must have survived.
    EXPECT_TRUE(std::filesystem::exists(made.masterKeyId));

    // Without the deployment's GUID no name is known to be the deployment's own.
    ASSERT_EQ(catalog.exec("UPDATE APP_Quadrel SET hxGUID = '' WHERE id = 2"), 0);
    const std::string noGuid = folder + "/MasterKey_3518__1";
    std::ofstream(noGuid) << "x";
    log.clear();
    EXPECT_EQ(revoke(noGuid, true), 0);
    EXPECT_TRUE(log.contains("Error: Failed to delete old key file."));
    EXPECT_TRUE(std::filesystem::exists(noGuid));
    // The GUID is put back because the accepted names below contain guid-1.
    ASSERT_EQ(catalog.exec("UPDATE APP_Quadrel SET hxGUID = 'guid-1' WHERE id = 2"), 0);

    // A catalogue-held key has nothing to revoke, and nothing is written.
    log.clear();
    // The id is the path of a real key file, but the flag says that the key is not in a file, so
    // the path must not be acted on.
    EXPECT_EQ(revoke(made.masterKeyId, false), 0);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(std::filesystem::exists(made.masterKeyId));

    // A key file in any folder it was made in, in either name form (the second
    // that of a master key moved out of the catalogue).
    for (const char* name : {"/sub/MasterKey_3518_guid-1_1", "/MasterKey_35_18_guid-1_1"}) {
        std::ofstream(folder + name) << "x";
        EXPECT_EQ(revoke(folder + name, true), 0) << name;
        EXPECT_FALSE(std::filesystem::exists(folder + name)) << name;
    }
}

}  // namespace
