/*
 * Drives the backup and restore parameters from the catalogue to the reply: a ParamRequest is
 * fetched into a row, paramOutcome turns the row's error code into a status and an event,
 * paramValues makes reply values of it, and checkPassPhraseWithDedup and applyDataPath judge and
 * adjust those for the data path. SetUp seeds the catalogue before each test, and tests change it
 * by SQL between fetches. Tests of the later steps build their rows by hand and so do not depend
 * on the fetch. A fetch's return value tells whether the call gave a row; o_errorCode inside the
 * row is the catalogue's own verdict.
 */
#include "service/datapath/BackupRestoreParams.h"

#include <cstring>

#include "platform/db/DBFaults.h"
#include "platform/db/DBResult.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace {

using namespace amhx::datapath;

// Handed to the calls under test as their tag. The failed-fetch test compares the captured lines
// with it and expects none to carry it.
constexpr const char* kTag = "AMHX::getPlInfo110";
// SetUp and the pendingCause statements spell this job as the literal 44, so a change here has to
// be made there too.
constexpr int kJob = 44;

// Subclient 500 (client 900, type 33) on policy 10 "SP-Main"; copy 102 dedups
// to store 7 alone, copy 101 (the default) to stores 7 and 8.
class ParamsTest : public matest::MediaAgentTest {
protected:
    // The base fixture has to be set up first: the UPDATE below needs copies 101 and 102 to exist,
    // and these statements do not insert them.
    void SetUp() override {
        MediaAgentTest::SetUp();
        // Copy 101 gets store 8 before store 7, so a check that expects the lowest store cannot
        // pass merely by taking the first row inserted. The two stores differ in every setting,
        // which lets a test tell whose values it was given.
        sql("UPDATE archGroupCopy SET dedupeFlags = 0x40000 WHERE id IN (101, 102);"
            "INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBStoreName, SIDBStoreAliasName, flags, MinObjSizeKB,"
            " SignatureType, DedupFactor) VALUES (7, 's7', 's7', 0x10002, 64, 2, 3), (8, 's8', 's8', 1, 32, 1, 5);"
            "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId) VALUES (101, 8), (101, 7), (102, 7);"
            "INSERT INTO archFile (id, quadrelId, archGroupId, appId, name) VALUES (3000, 2, 10, 500, 'af');"
            "INSERT INTO JMJobInfo (jobId, quadrelId, opType) VALUES (44, 2, 4);");
    }

    // Leaves the copy, archive file, dedup store, data type and own-media-agent fields at their
    // defaults; a test sets just those it is about. Policy 10 is named here, so a test of the
    // subclient's own policy must put archGroupId back to 0.
    static ParamRequest request(int version, uint64_t jobType) {
        ParamRequest r;
        r.version = version;
        r.jobId = kJob;
        r.jobType = jobType;
        r.appId = 500;
        r.archGroupId = 10;
        r.quadrelId = 2;
        r.clientName = "client1";
        r.clientId = 900;
        return r;
    }

    // For requests that should yield a row, even one with an error code. The check is an EXPECT
    // because ASSERT macros cannot be used in a function that returns a value; tests of a refused
    // or failed call use fetchBackupRestoreParam directly.
    ArchBackupRestoreParam_t fetch(const ParamRequest& r, int mode = 0) {
        ArchBackupRestoreParam_t row;
        EXPECT_EQ(fetchBackupRestoreParam(r, mode, row), 0);
        return row;
    }
};

TEST_F(ParamsTest, TheCataloguePicksPolicyAndCopyOrSaysWhyThereIsNone) {
    const struct {
        const char* what;
        uint64_t appId, archGroupId, copyId, archiveFileId;
        int errorCode, policy, copy;
    } cases[] = {
        {"the policy's default copy", 500, 10, 0, 0, 0, 10, 102},
        {"the copy asked for", 500, 10, 101, 0, 0, 10, 101},
        {"the subclient's data policy", 500, 0, 0, 0, 0, 10, 102},
        {"the archive file's policy", 500, 0, 0, 3000, 0, 10, 102},
        {"an archive file not in the catalogue", 500, 10, 0, 3001, 48, 0, 0},
        {"an archive file of another deployment only", 500, 0, 0, 3002, 48, 0, 0},
        {"the policy asked for over the archive file's", 500, 10, 0, 3003, 0, 10, 102},
        {"an unknown subclient", 501, 10, 0, 0, 3, 0, 0},
        {"an unknown policy", 500, 99, 0, 0, 3, 0, 0},
        {"a copy of another policy", 500, 10, 201, 0, 3, 10, 0},
    };
    // With the default copy moved to 102, an answer of 102 can be told from the data path's other
    // copy, 101. File 3002 exists under quadrelId 3 alone while the request says 2, hence error
    // 48. File 3003 lies in policy 20, yet a request that names policy 10 still gets policy 10.
    sql("UPDATE archGroup SET defaultCopy = 102 WHERE id = 10;"
        "INSERT INTO archFile (id, quadrelId, archGroupId, appId, name) VALUES (3002, 3, 20, 500, 'af'),"
        " (3003, 2, 20, 500, 'af')");
    for (const auto& c : cases) {
        ParamRequest r = request(110, 5);
        r.appId = c.appId;
        r.archGroupId = c.archGroupId;
        r.copyId = c.copyId;
        r.archiveFileId = c.archiveFileId;
        // An unknown subclient, policy or archive file is no failed call: fetch() expects a return
        // of 0 in these cases as well, and the refusal is read from o_errorCode.
        const ArchBackupRestoreParam_t row = fetch(r);
        EXPECT_EQ(row.o_errorCode, c.errorCode) << c.what;
        EXPECT_EQ(row.o_archGrpId, c.policy) << c.what;
        EXPECT_EQ(row.o_archGrpCopyId, c.copy) << c.what;
        // A policy can be found although the request fails: copy 201 belongs to another policy, so
        // the row carries error 3 and copy 0 but still policy 10 and its name.
        if (c.policy) {
            EXPECT_STREQ(row.o_archGrpName, "SP-Main") << c.what;
        }
    }
    ParamRequest wide = request(110, 5);
    wide.copyId = 0x100000066ULL;  // copy 102 in its low half
    ArchBackupRestoreParam_t row;
    // 0x100000066 is 2^32 + 102. Cut to 32 bits it would name copy 102, which exists, and the
    // fetch would return 0 with the wrong copy's parameters.
    EXPECT_EQ(fetchBackupRestoreParam(wide, 0, row), zk::db::DB_NO_DATA);
}

TEST_F(ParamsTest, ABackupDedupsToTheStoreOfItsStreamItsMappingOrItsCopysOnlyStore) {
    const struct {
        const char* what;
        uint64_t jobType, copyId;
        int streamStore, mode, errorCode, store;
    } cases[] = {
        {"the copy's only store", 4, 102, 0, 0, 0, 7},
        {"several stores and no mapping", 4, 101, 0, 0, 360, 0},
        {"the copy look-up needs no mapping", 4, 101, 0, 1, 0, 0},
        {"the stream's store", 4, 101, 8, 0, 0, 8},
        {"a restore reads the lowest store", 5, 101, 0, 0, 0, 7},
    };
    // Copy 101 has two stores, so a backup needs something to choose between them: without a
    // stream store or mapping it ends in 360 and store 0, and with stream store 8 it gets 8. A
    // restore of the same copy needs no choice and gets 7.
    for (const auto& c : cases) {
        ParamRequest r = request(110, c.jobType);
        r.copyId = c.copyId;
        r.sidbStoreId = c.streamStore;
        const ArchBackupRestoreParam_t row = fetch(r, c.mode);
        EXPECT_EQ(row.o_errorCode, c.errorCode) << c.what;
        EXPECT_EQ(row.o_SIDBStoreId, c.store) << c.what;
        // The copy is expected in the failing case too: error 360 reports the mapping, not the
        // copy, which has been found by then.
        EXPECT_EQ(row.o_archGrpCopyId, static_cast<int>(c.copyId)) << c.what;
    }
    // Store 8 is mapped for subclient 500 on copy 101 and for subclient 501 on copy 102.
    sql("INSERT INTO archSubclientCopyDDBMap (appId, copyId, SIDBStoreId) VALUES (500, 101, 8), (501, 102, 8)");
    // Copy 102 has a mapping to store 8, but for subclient 501. Matching on the copy alone would
    // answer 8; the expected 7 shows that subclient and copy must both match.
    ParamRequest unmapped = request(110, 4);
    unmapped.copyId = 102;
    EXPECT_EQ(fetch(unmapped).o_SIDBStoreId, 7) << "no mapping of subclient 500 on copy 102";
    ParamRequest mapped = request(110, 4);
    mapped.copyId = 101;
    const ArchBackupRestoreParam_t row = fetch(mapped);
    EXPECT_EQ(row.o_errorCode, 0);
    EXPECT_EQ(row.o_SIDBStoreId, 8);
    // The next four values are those SetUp gave store 8. Store 7 has 0x10002, 64, 2 and 3 in the
    // same columns, so a row mixed from both stores would show.
    EXPECT_EQ(row.o_SIDBStoreFlags, 1);
    EXPECT_EQ(row.o_SIMinObjSizeKB, 32);
    EXPECT_EQ(row.o_SignatureType, 1);
    EXPECT_EQ(row.o_DedupFactor, 5);
    EXPECT_EQ(row.o_SignatureModuleWhere, 1);
}

TEST_F(ParamsTest, TheRowCarriesPipeHostAndEncryptionSettings) {
    // Changing copy 101 from 0x40000 to 0x80000 gives store 0 and an enabled signature cache
    // below, although its two store rows stay in place. The pipe configuration belongs to
    // subclient 501, so the first fetch must answer 2, 1 and -1 instead of 3, 3 and 50.
    sql("UPDATE archGroupCopy SET dedupeFlags = 0x80000, maxCacheDBSizeMB = 512 WHERE id = 101;"
        "UPDATE MMHost SET Attribute = 0x100 WHERE ClientId = 910;"
        "INSERT INTO MMHost (ClientId, Attribute) VALUES (800, 0x400), (900, 0x200);"
        "INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal) VALUES (900, 'Encryption', '1'),"
        " (900, 'Restore Access', '1'), (900, 'RSA Public Key', 'pub'), (900, 'RSA Private Key BPF', 'bpf'),"
        " (900, 'RSA Private Key UPF', 'upf');"
        "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified) VALUES"
        " (500, 'Encryption', '2', 0), (500, 'Encryption Type', '3', 0), (500, 'Encryption Key Length', '256', 0);"
        "INSERT INTO archPipeConfig (appNumber, compressWhere, numNWAgents, NWWriteSpeed) VALUES (501, 3, 3, 50)");
    ArchBackupRestoreParam_t row = fetch(request(110, 4));
    EXPECT_EQ(row.o_clientId, 900);
    EXPECT_EQ(row.o_appTypeId, 33);
    EXPECT_EQ(row.o_SIDBStoreId, 0) << "no single instancing";
    EXPECT_EQ(row.o_SigCacheEnabled, 1);
    EXPECT_EQ(row.o_SigCacheDBSizeMB, 512);
    EXPECT_EQ(row.o_compressWhere, 2) << "a subclient without pipe configuration";
    EXPECT_EQ(row.o_numNWAgents, 1);
    EXPECT_EQ(row.o_NWWriteSpeed, -1);
    // The hosts were given different attributes so that the value tells which row was read: 0x100
    // for 910, 0x200 for client 900 and 0x400 for client 800, which no check here expects.
    EXPECT_EQ(row.o_MMHostAttribute, 0x100) << "the media agent of the default data path";
    EXPECT_EQ(row.o_encryption, 1);
    EXPECT_EQ(row.o_restoreAccess, 1);
    EXPECT_EQ(row.o_subclientEnc, 2);
    EXPECT_EQ(row.o_encType, 3);
    EXPECT_EQ(row.o_encKeyLen, 256);
    EXPECT_STREQ(row.o_RSAPubKey, "pub");
    EXPECT_STREQ(row.o_RSAPriKey, "upf") << "the form the user's pass-phrase opens";

    sql("INSERT INTO archPipeConfig (appNumber, compressWhere, numNWAgents, NWWriteSpeed) VALUES (500, 4, 2, 100)");
    ParamRequest own = request(110, 4);
    own.clientIsMediaAgent = true;
    row = fetch(own);
    EXPECT_EQ(row.o_compressWhere, 4);
    EXPECT_EQ(row.o_numNWAgents, 2);
    EXPECT_EQ(row.o_NWWriteSpeed, 100);
    EXPECT_EQ(row.o_MMHostAttribute, 0x200) << "the client is its own media agent";
    own.version = 80;
    EXPECT_EQ(fetch(own).o_MMHostAttribute, 0x100) << "older requests are never their own media agent";

    // Copy 102's default data path is on media agent 911; so is copy 101's once its default moves there.
    ParamRequest second = request(110, 4);
    second.copyId = 102;
    EXPECT_EQ(fetch(second).o_MMHostAttribute, 6);
    // Taking the flag from 1 swaps 0 and 1, so the default and the other data path of copy 101
    // change places in one statement.
    sql("UPDATE MMDataPath SET Flag = 1 - Flag WHERE CopyId = 101;"
        "UPDATE APP_ClientProp SET attrVal = '2' WHERE attrName = 'Restore Access'");
    row = fetch(request(110, 4));
    EXPECT_EQ(row.o_MMHostAttribute, 6);
    EXPECT_STREQ(row.o_RSAPriKey, "bpf") << "the form the built-in pass-phrase opens";

    // Of two default data paths the lower id's media agent; one without a host row has no attribute.
    sql("UPDATE MMDataPath SET Flag = 1 WHERE CopyId = 101;"
        "UPDATE MMDataPath SET HostClientId = 913 WHERE CopyId = 102");
    EXPECT_EQ(fetch(request(110, 4)).o_MMHostAttribute, 0x100);
    EXPECT_EQ(fetch(second).o_MMHostAttribute, 0);
}

TEST_F(ParamsTest, ErrorCodesBecomeStatusesEventsAndPendingCauses) {
    // The pending cause is stored in JMJobInfo when a central server name is known. The next test
    // empties this setting and finds a logged failure instead.
    zk::settings::set("Platform", "HOST_NAME", "cs1");
    // Whether a code counts depends on the version: 143 is an error at 90 but gives status 0 and
    // no event at 80. The text can depend on it as well, as for code 48 at 110 against 90 and 70.
    // The lines are matched letter for letter, so they have to stay exactly as the code writes
    // them.
    const struct {
        int errorCode, version, status, event;
        const char* line;
        long long pendingCause;
    } cases[] = {
        {0, 110, 0, 0, nullptr, 0},
        {7, 70, 0, 0, nullptr, 0},
        {3, 80, 3, 0x50000107, "The Storage Policy retrieved for subclient [500] is invalid.", 0},
        {48, 110, 48, 0x50000040, "archiveFileId [3000] quadrelId [2] can not be found in database.", 0},
        {48, 90, 48, 0x50000040, "archiveFileId [3000] quadrelId [2] can not be found in datbase.", 0},
        {143, 90, 143, 0x500000A4, "Invalid client version for performing compression after deduplication. "
                                   "Subclient[500]", 0},
        {143, 80, 0, 0, nullptr, 0},
        {359, 70, 359, 0x500000FD, "Client [client1] is older than SP14 and cannot be used for Tessary Enabled "
                                   "Subclient [500]", 0x500000FD},
        {360, 110, 360, 0x500000FF, "Subclient to DDB mapping is missing for Subclient [500]", 0x500000FF},
        {3, 70, 3, 0x50000107, "The Storage Policy retrieved for subclient [500] is invalid.", 0},
        {48, 70, 48, 0x50000040, "archiveFileId [3000] quadrelId [2] can not be found in datbase.", 0},
        {360, 70, 360, 0x500000FF, "Subclient to DDB mapping is missing for Subclient [500]", 0x500000FF},
    };
    for (const auto& c : cases) {
        // Events, lines and the pending cause outlive a round; left in place, those of the row
        // before would be counted for this one.
        capture.clear();
        sql("UPDATE JMJobInfo SET pendingCause = 0 WHERE jobId = 44");
        ParamRequest r = request(c.version, 5);
        r.archiveFileId = 3000;
        ArchBackupRestoreParam_t row;
        // No fetch runs here: the row holds just the error code. The ids in the expected texts,
        // such as archive file 3000 and subclient 500, therefore come from the request.
        row.o_errorCode = c.errorCode;
        EXPECT_EQ(paramOutcome(hx, kTag, r, 0, row), c.status) << c.errorCode << " in " << c.version;
        const auto events = capture.events();
        // Fatal on purpose, since events[0] is read next and does not exist when the event failed
        // to appear.
        ASSERT_EQ(events.size(), c.event ? 1u : 0u) << c.errorCode << " in " << c.version;
        if (c.event) {
            EXPECT_EQ(events[0].severity, "Major");
            EXPECT_EQ(events[0].messageId, c.event);
            EXPECT_EQ(events[0].jobId, kJob);
        }
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line)) << c.line;
        }
        // Checked for every row, so the codes that should leave the job alone are covered too: in
        // this table 359 and 360 write their event's number and the others leave 0.
        EXPECT_EQ(catalog.scalar("SELECT pendingCause FROM JMJobInfo WHERE jobId = 44"), c.pendingCause);
    }
}

TEST_F(ParamsTest, AnInvalidPolicyNamesTheSubclientAndAnOldClientItsClient) {
    zk::settings::set("Platform", "HOST_NAME", "");
    ParamRequest r = request(110, 4);
    ArchBackupRestoreParam_t row;
    row.o_errorCode = 3;
    paramOutcome(hx, kTag, r, 0, row);
    // The capture is not cleared in between, so events[0] belongs to code 3 and events[1] to code
    // 359.
    row.o_errorCode = 359;
    paramOutcome(hx, kTag, r, 0, row);
    const auto events = capture.events();
    ASSERT_EQ(events.size(), 2u);
    ASSERT_EQ(events[0].args.size(), 5u) << "client, agent, instance, backup set, subclient";
    // Compares the first seven characters, the length of "client1" and "default", so whatever may
    // follow the name in the argument's bytes does not matter.
    EXPECT_EQ(events[0].args[0].bytes.substr(0, 7), "client1");
    EXPECT_EQ(events[0].args[4].bytes.substr(0, 7), "default");
    ASSERT_EQ(events[1].args.size(), 2u);
    EXPECT_EQ(events[1].args[0].bytes.substr(0, 7), "client1");
    EXPECT_TRUE(capture.contains("Failed to retrieve Hubrix hostname from registry."))
        << "no central server name: the pending cause is only logged";
}

TEST_F(ParamsTest, AFailedFetchAnswersTwoWithItsEvent) {
    ArchBackupRestoreParam_t row;
    // The fault strikes the next call of this procedure and is then used up, which lets the second
    // getBackupRestoreParams below reach the catalogue.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archBackupRestoreParam");
    EXPECT_EQ(getBackupRestoreParams(hx, kTag, request(110, 4), row), 2);
    ASSERT_EQ(capture.events().size(), 1u);
    EXPECT_EQ(capture.events()[0].messageId, 0x50000012);
    EXPECT_EQ(capture.events()[0].jobId, kJob);
    for (const auto& line : capture.lines()) EXPECT_NE(line.tag, kTag) << line.text;
    // With the fault gone the same request gets a row. Its default copy 101 has stores 7 and 8 and
    // no mapping, so the status is now 360 and no longer 2.
    EXPECT_EQ(getBackupRestoreParams(hx, kTag, request(110, 4), row), 360) << "the catalogue's own answer";

    // A job too wide for its input names no job: no parameters, never job 44's.
    ParamRequest wide = request(110, 4);
    // 44 + 2^32 is 4294967340, whose low 32 bits are 44 again: a cut id would fetch the parameters
    // of an existing job.
    wide.jobId += 1ull << 32;
    EXPECT_EQ(fetchBackupRestoreParam(wide, 0, row), 100);
}

TEST_F(ParamsTest, TheCopyLookUpOfABackupFindsTheCopyOrEndsTheRequest) {
    uint64_t copyId = 0;
    EXPECT_EQ(lookUpBackupCopy(hx, kTag, request(110, 4), copyId), 0);
    EXPECT_EQ(copyId, 101u) << "several stores do not matter to the look-up";

    ParamRequest missing = request(110, 4);
    missing.archiveFileId = 3001;
    // copyId still holds 101 from the first look-up; without the reset the check could not tell
    // that a refused look-up leaves it at 0.
    copyId = 0;
    EXPECT_EQ(lookUpBackupCopy(hx, kTag, missing, copyId), 48);
    EXPECT_EQ(copyId, 0u);
    ParamRequest unknown = request(110, 4);
    unknown.appId = 501;  // no such subclient: no policy to find a copy in
    EXPECT_EQ(lookUpBackupCopy(hx, kTag, unknown, copyId), 3);
    EXPECT_EQ(copyId, 0u);

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archBackupRestoreParam");
    ParamRequest snap = request(110, 4);
    // Data type 36 at version 110 makes paramOperation answer 59. The logged opType is therefore
    // 59 although the request's job type is 4.
    snap.dataType = 36;
    snap.backupLevel = 1;
    EXPECT_EQ(lookUpBackupCopy(hx, kTag, snap, copyId), 2);
    EXPECT_TRUE(capture.contains("Errro: Failed to get copyId for App[500] AG[10] BkpLvl[1] DataType[36] opType[59] "
                                 "AFId[0] QDId[2]"));
    EXPECT_TRUE(matest::hasEvent(capture, 0x50000012, kJob));

    // The catalogue is asked for the copy alone (mode 1), without the request's
    // copy, dedup store or own media agent.
    {
        // The recorded inputs are global, so they are cleared before the call, to make its row the
        // first, and again at the end, to leave nothing for later tests.
        zk::test::g_recordedInputs.clear();
        zk::test::ProcedureStandIn recording("archBackupRestoreParam", &zk::test::recordingBody);
        // Names a copy, a store and its own media agent so that the zeros expected below prove
        // lookUpBackupCopy drops them; an unset field would be 0 in any case.
        ParamRequest named = request(110, 4);
        named.copyId = 102;
        named.sidbStoreId = 7;
        named.clientIsMediaAgent = true;
        lookUpBackupCopy(hx, kTag, named, copyId);
        ASSERT_EQ(zk::test::g_recordedInputs.size(), 1u);
        // Refers into the global list, so it must not be used after the clear() that ends the
        // block.
        const zk::db::DBRowValues& in = zk::test::g_recordedInputs[0];
        ASSERT_EQ(in.size(), 13u);
        EXPECT_EQ(in[3], zk::db::DBValue(0LL)) << "copy";
        EXPECT_EQ(in[10], zk::db::DBValue(0LL)) << "dedup store";
        EXPECT_EQ(in[11], zk::db::DBValue(1LL)) << "mode";
        EXPECT_EQ(in[12], zk::db::DBValue(0LL)) << "own media agent";
        zk::test::g_recordedInputs.clear();
    }
}

TEST_F(ParamsTest, SnapshotBackupsAskAsOperation59ByVersion) {
    // The data types change at different versions: 6 is asked as 59 at 80 and 90 but not at 70,
    // while 36 is at 110 and 90 but not at 80, where it keeps 4. Job type 5 stays 5 whatever the
    // data type.
    const struct {
        int version;
        uint64_t jobType, dataType;
        int operation;
    } cases[] = {
        {110, 4, 36, 59}, {90, 4, 6, 59}, {80, 4, 36, 4}, {80, 4, 6, 59}, {70, 4, 6, 4}, {110, 5, 6, 5},
    };
    for (const auto& c : cases) {
        ParamRequest r = request(c.version, c.jobType);
        r.dataType = c.dataType;
        EXPECT_EQ(paramOperation(r), c.operation) << c.version << " " << c.dataType;
    }
}

// A row of the given flags; every other column 0.
ArchBackupRestoreParam_t flagRow(int dedupeFlags, int groupFlags, int storeId, int storeFlags) {
    ArchBackupRestoreParam_t row;
    row.o_dedupeFlags = dedupeFlags;
    row.o_archGrpFlags = groupFlags;
    row.o_SIDBStoreId = storeId;
    row.o_SIDBStoreFlags = storeFlags;
    return row;
}

TEST_F(ParamsTest, TheRowBecomesReplyValuesByVersion) {
    // Each value depends on flags and version together. Copy flag 0x40000 gives level 1, and group
    // flag 0x20 beside it level 2, but nothing at version 70. Store flag 0x10000 adds 0x200 at 90;
    // the same row at 80 keeps level 1 and gets no response flag.
    const struct {
        const char* what;
        int version;
        uint64_t jobType;
        ArchBackupRestoreParam_t row;
        int64_t level, forceSingleTag;
        uint64_t respFlags;
    } cases[] = {
        {"all zero", 110, 4, flagRow(0, 0, 0, 0), 0, 0, 0},
        {"single instancing, level 2", 110, 4, flagRow(0x40000, 0x20, 0, 0), 2, 0, 0},
        {"single instancing, level 1", 90, 5, flagRow(0x40000, 0, 0, 0), 1, 0, 0},
        {"no level before 80", 70, 4, flagRow(0x40000, 0x20, 0, 0), 0, 0, 0},
        {"store bit 0x10000 adds 0x200", 90, 5, flagRow(0x40000, 0, 5, 0x10000), 1, 0, 0x200},
        {"not before 90", 80, 5, flagRow(0x40000, 0, 5, 0x10000), 1, 0, 0},
        {"store bit 0x1 adds nothing", 90, 5, flagRow(0x40000, 0, 5, 0x1), 1, 0, 0},
        {"nor without single instancing", 110, 5, flagRow(0, 0, 5, 0x10000), 0, 0, 0},
        {"a backup to a store", 110, 4, flagRow(0, 0, 5, 0), 0, 1, 0},
        {"a store that keeps its tag buffers", 110, 4, flagRow(0, 0, 5, 1), 0, 0, 0},
        {"no store", 70, 4, flagRow(0, 0, 0, 0), 0, 0, 0},
        {"a restore", 110, 5, flagRow(0, 0, 5, 0), 0, 0, 0},
        {"HLO", 110, 4, flagRow(0x4, 0, 0, 0), 0, 0, 0x8},
        {"dedup flag 0x1 is none of these", 110, 4, flagRow(0x1, 0x20, 0, 0), 0, 0, 0},
    };
    for (const auto& c : cases) {
        const ParamValues v = paramValues(request(c.version, c.jobType), c.row);
        EXPECT_EQ(v.singleInstanceLevel, c.level) << c.what;
        EXPECT_EQ(v.SIDBForceSingleTagBuffer, c.forceSingleTag) << c.what;
        EXPECT_EQ(v.respFlags, c.respFlags) << c.what;
        EXPECT_EQ(v.rsaKeysPresent, 0) << c.what;
    }
    ArchBackupRestoreParam_t lowHostBit = flagRow(0, 0, 0, 0);
    lowHostBit.o_MMHostAttribute = 0x1;  // neither of the two host attributes passed on
    EXPECT_EQ(paramValues(request(110, 4), lowHostBit).respFlags, 0u);

    ArchBackupRestoreParam_t row;
    // One row serves all the versions below: it yields 0x1903 at 110 but 0x3 at 80 and 70, so the
    // bits 0x1900 are what the newer reply adds.
    row.o_MMHostAttribute = 0x300;
    row.o_extraFlags = 0x7;
    row.o_appTypeId = 33;
    std::strcpy(row.o_RSAPriKey, "pri");
    // The row's application type 33 makes ChunkSizeMB_33 win over the plain name, so '512MB' is
    // read as 512 and 4096 is ignored. 'often' does not start with a number and gives 0.
    sql("INSERT INTO NBGlobalParam (name, value) VALUES ('ChunkSizeMB', '4096'), ('ChunkSizeMB_33', '512MB'),"
        " ('UpdateIntervalSec', 'often')");
    const struct {
        int version;
        uint64_t jobType, respFlags;
        int64_t rsaKeys;
    } versions[] = {{110, 4, 0x1903, 0}, {80, 4, 0x3, 0}, {70, 4, 0x3, 0}, {70, 5, 0x3, 1}};
    for (const auto& c : versions) {
        const ParamValues v = paramValues(request(c.version, c.jobType), row);
        EXPECT_EQ(v.respFlags, c.respFlags) << c.version;
        EXPECT_EQ(v.rsaKeysPresent, c.rsaKeys) << c.version << " " << c.jobType;
        EXPECT_EQ(v.chunkSizeMB, 512) << "the number the application type's text starts with";
        EXPECT_EQ(v.jobUpdateInterval, 0) << "a text that is no number";
    }
    // In the table above the public key was empty, and the private key alone was enough for the
    // version 70 restore. Here a version 110 restore reports the keys with both set.
    std::strcpy(row.o_RSAPubKey, "pub");
    EXPECT_EQ(paramValues(request(110, 5), row).rsaKeysPresent, 1);
}

TEST_F(ParamsTest, PassPhraseKeysNeverGoToADedupStore) {
    // Status 55 needs four things at once: a backup, a dedup store, encryption type 1 or 2 and a
    // restore access other than 0. The rows that expect 0 each change one of them from the first
    // row.
    const struct {
        uint64_t jobType;
        int storeId, encryptionType, restoreAccess, status;
    } cases[] = {
        {4, 5, 2, 1, 55}, {4, 5, 1, 1, 55}, {4, 5, 3, 1, 0}, {4, 0, 2, 1, 0}, {4, 5, 2, 0, 0}, {5, 5, 2, 1, 0},
    };
    for (const auto& c : cases) {
        ArchBackupRestoreParam_t row = flagRow(0, 0, c.storeId, 0);
        row.o_subclientEnc = c.encryptionType;
        row.o_restoreAccess = c.restoreAccess;
        const ParamRequest r = request(90, c.jobType);
        EXPECT_EQ(checkPassPhraseWithDedup(hx, kTag, r, row, paramValues(r, row)), c.status)
            << c.jobType << " " << c.storeId << " " << c.encryptionType << " " << c.restoreAccess;
    }
    // The capture is not cleared between rows, so this holds once one of the refused rows has
    // logged the text.
    EXPECT_TRUE(capture.contains("Encryption with user pass phrase is not allowed for a single instanced backup"));
}

TEST_F(ParamsTest, TheDataPathDecidesSignaturesAndCompression) {
    // Traced for "no compression on a dedup target": drive pool type 10001 with signature type 2
    // makes the target 1, and with store flag 0x2 compression goes from 2 to 0. Change one input
    // and it stays: pool type 3 is no target and keeps 2, store flag 0x1 keeps 2, and a setting of
    // 1 remains 1. Signature type 0 makes even pool type 10001 no target.
    const struct {
        const char* what;
        int version;
        uint64_t jobType;
        int dedupeFlags, storeFlags, signatureType, compressWhere, drivePoolType;
        int64_t target, moduleWhere, compress;
        const char* line;
    } cases[] = {
        {"disk target", 110, 4, 0, 0, 2, 1, 10001, 1, 1, 1, nullptr},
        {"not disk", 110, 4, 0, 0, 2, 1, 3, 0, 0, 1, nullptr},
        {"no signatures", 110, 5, 0, 0, 0, 1, 10001, 0, 0, 1, nullptr},
        {"signatures off for the backup", 110, 4, 0x100000, 0, 2, 1, 10001, 1, 0, 1, nullptr},
        {"a restore keeps them", 110, 5, 0x100000, 0, 2, 1, 10001, 1, 1, 1, nullptr},
        {"dedup flag 0x1 keeps them", 110, 4, 0x1, 0, 2, 1, 10001, 1, 1, 1, nullptr},
        {"compression forced off 4", 110, 4, 0, 0, 2, 4, 3, 0, 0, 2,
         "Ovrride setting prop(cmprsWhr=4) found for app[500] AG[10] copy[101] cmprsWhr[2]"},
        {"the same in version 80", 80, 4, 0, 0, 2, 4, 3, 0, 0, 2,
         "Override setting property (compressWhere = 4) found for appId[500] archGroupId[10] copyId[101] "
         "compressWhere[2]"},
        {"version 70 keeps 4", 70, 4, 0, 0, 2, 4, 3, 0, 0, 4, nullptr},
        {"a restore keeps 4", 110, 5, 0, 0, 2, 4, 3, 0, 0, 4, nullptr},
        {"no compression on a dedup target", 90, 4, 0, 0x2, 2, 2, 10001, 1, 1, 0,
         "appId[500] archGroupId[10] copyId[101] compressWhere[0]"},
        {"the same in version 110", 110, 4, 0, 0x2, 2, 2, 10001, 1, 1, 0, "app[500] AG/C[10-101] cmprsWhr[0]"},
        {"compression on the client stays", 90, 4, 0, 0x2, 2, 1, 10001, 1, 1, 1, nullptr},
        {"only on a target", 90, 4, 0, 0x2, 2, 2, 3, 0, 0, 2, nullptr},
        {"store flag 0x1 keeps compression on a target", 90, 4, 0, 0x1, 2, 2, 10001, 1, 1, 2, nullptr},
    };
    for (const auto& c : cases) {
        // Rows without an expected line demand an empty capture, which must not hold what the row
        // before has logged.
        capture.clear();
        ArchBackupRestoreParam_t row = flagRow(c.dedupeFlags, 0, 0, c.storeFlags);
        // The policy and copy are set for the expected texts, which quote them as AG[10]
        // copy[101].
        row.o_archGrpId = 10;
        row.o_archGrpCopyId = 101;
        row.o_SignatureType = c.signatureType;
        row.o_SignatureModuleWhere = 1;
        row.o_compressWhere = c.compressWhere;
        const ParamRequest r = request(c.version, c.jobType);
        // applyDataPath changes v in place, so it needs the values paramValues makes from the same
        // request and row as its starting point.
        ParamValues v = paramValues(r, row);
        applyDataPath(hx, kTag, r, row, c.drivePoolType, v);
        EXPECT_EQ(v.isZKSingleInstanceTarget, c.target) << c.what;
        EXPECT_EQ(v.signatureModuleWhere, c.moduleWhere) << c.what;
        EXPECT_EQ(v.compressWhere, c.compress) << c.what;
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line)) << c.what;
        }
        // Rows with no line expect complete silence, so a log line added to applyDataPath for
        // ordinary cases would fail here.
        if (!c.line) {
            EXPECT_TRUE(capture.lines().empty()) << c.what;
        }
    }
}

}  // namespace
