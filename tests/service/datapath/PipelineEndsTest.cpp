/*
 * Exercises the steps a restore or backup goes through to get its data pipe: finding clients,
 * filling both pipe ends, unlocking the key, recording the copy read and raising the open-file
 * event. Tests add rows to the catalogue with sql, call the service, then compare its status and
 * output with the log lines and events gathered in capture. That log, the process name and the key
 * hand-over record outlive a single call, so tests clear or put them back around the calls they
 * judge. Ids wider than 32 bits are passed too, to show they are not cut down to a real id.
 */
#include <string>
#include <vector>

#include "Db/Tbl/JMMisc.h"
#include "platform/clients/ArMgrClientAPI.h"
#include "platform/clients/ZKClient.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBtran.h"
#include "platform/log/EvDebug.h"
#include "service/datapath/OpenArchiveFileEvent.h"
#include "service/datapath/PipelineEnds.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"
#include "tests/support/KeyFiles.h"
#include "tests/support/OwnSql.h"

namespace {

using amhx::datapath::PipelineEnds;
using amhx::datapath::RestoreKeyUnlock;

// Small enough for a 32-bit column. Adding 1 << 32 gives 4294967373, whose low 32 bits are still
// 77, which is how a test below tells a refused id from a truncated one.
constexpr int kJob = 77;
constexpr const char* kTag = "test";

class PipelineEndsTest : public matest::MediaAgentTest {
protected:
    // Returns the number of matching items and puts the highest copy id in copyId. That id speaks
    // for the whole result only when the count is 1; with no rows MAX is NULL, so a caller
    // expecting 0 looks at the count alone.
    long long restoreCopyRows(long long jobId, long long& copyId) {
        zk::db::DBRowValues row;
        const int rc = zk::test::queryOneRow(
            nullptr, "SELECT COUNT(*), MAX(intData) FROM JMMisc WHERE jobId = ? AND quadrelId = 2 AND itemType = 84",
            {jobId}, row);
        EXPECT_EQ(rc, 0);
        copyId = zk::db::asInt64(row[1]);
        return zk::db::asInt64(row[0]);
    }
};

// Every field of a client's record as its getters give it: id, name, network
// host name, release, operating system and the two ports.
std::string clientRecord(ZKClient&& client) {
    unsigned long id = 0, release = 0;
    int os = -1, port = -1, port2 = -1;
    std::string name, host;
    // The return codes are joined with a bitwise OR, so the sum is 0 only if every getter returned
    // 0. The getters may run in any order, which does no harm as each writes its own variable.
    const int rc = client.getClientId(id) | client.getShortName(name) | client.getNetworkHostname(host) |
                   client.getReleaseId(release) | client.getOperatingSystemId(os) | client.getZKDPort(port) |
                   client.getevmgrcPort(port2);
    // The joined code comes first, so a failed getter shows up in the comparison even where the
    // fields happen to agree.
    return std::to_string(rc) + ":" + std::to_string(id) + "/" + name + "/" + host + "/" + std::to_string(release) +
           "/" + std::to_string(os) + "/" + std::to_string(port) + "/" + std::to_string(port2);
}

TEST_F(PipelineEndsTest, AClientIsFoundByItsHostNameOnlyWhenAskedSo) {
    // Media agent 910: release 15, operating system 31; each look-up reads the same record.
    const std::string ma1 = "0:910/ma1/ma1.net/15/31/8400/8401";
    // The row's host name is matched without regard to case: MA1.net finds ma1.net.
    EXPECT_EQ(clientRecord(ZKClient("MA1.net", true)), ma1);
    EXPECT_EQ(clientRecord(ZKClient("ma1", true)), ma1);
    EXPECT_EQ(clientRecord(ZKClient("MA1")), ma1);
    EXPECT_EQ(clientRecord(ZKClient(910ul)), ma1);
    unsigned long id = 0;
    EXPECT_EQ(ZKClient("MA1.net", true).getClientId(id), 0);
    EXPECT_EQ(id, 910u);
    EXPECT_EQ(ZKClient("ma2", true).getClientId(id), 0) << "a name still names the client";
    EXPECT_EQ(id, 911u);
    // Without the second argument the text is tried as a client name alone, so the host name that
    // found client 910 above finds nothing here.
    EXPECT_NE(ZKClient("ma1.net").getClientId(id), 0);
    int port = 0;
    EXPECT_EQ(ZKClient(910ul).getevmgrcPort(port), 0);
    EXPECT_EQ(port, 8401);
}

TEST_F(PipelineEndsTest, AHostNameOutranksAnotherClientsNameAndTheOldestOfTwinHostsIsTaken) {
    // Client 950 bears as its name what client 951 has as host name, so the two rules give
    // different answers for shared.net. The twins go in with 953 before 952, so taking the first
    // row inserted would give the wrong one; the lower id must win.
    sql("INSERT INTO APP_Client (id, name, net_hostname) VALUES (950, 'shared.net', 'other.net'),"
        " (951, 'b', 'SHARED.net'), (953, 'twin2', 'twin.net'), (952, 'twin1', 'twin.net')");
    const struct {
        const char* name;
        unsigned long client;
    } cases[] = {{"shared.net", 951}, {"twin.net", 952}};
    for (const auto& c : cases) {
        unsigned long id = 0;
        EXPECT_EQ(ZKClient(c.name, true).getClientId(id), 0) << c.name;
        EXPECT_EQ(id, c.client) << c.name;
    }
}

TEST_F(PipelineEndsTest, BothEndsGetTheirInterfacesShortNamesAndPorts) {
    ZKClient src(900ul), dest(920ul);
    PipelineEnds ends;
    // A fatal check: after a failed connection the fields below would tell nothing.
    ASSERT_EQ(amhx::datapath::connectPipelineEnds(hx, kTag, kJob, src, 900, dest, 920, ends), 0);
    EXPECT_EQ(ends.srcInterface, "client1.net");
    EXPECT_EQ(ends.destInterface, "dest11.net");
    EXPECT_EQ(ends.srcClientName, "client1");
    EXPECT_EQ(ends.destClientName, "dest11");
    EXPECT_EQ(ends.srcZkdPort, 8400u);
    EXPECT_EQ(ends.srcEvmgrCPort, 8401u);
    EXPECT_EQ(ends.destZkdPort, 0u) << "ports that cannot be read stay 0";
    EXPECT_EQ(ends.destEvmgrCPort, 0u);
}

TEST_F(PipelineEndsTest, AMissingPairOrShortNameIsStatus20) {
    // Client 930 has a row but an empty host name, and no configured pair is added for it, so
    // there is nothing to use as its interface.
    sql("INSERT INTO APP_Client (id, name, net_hostname) VALUES (930, 'nohost', '')");
    struct Case {
        unsigned long src, dest;
        const char* line;
    } cases[] = {
        {900, 930, "Error retrieving DataPipe interface pairs"},
        {900, 931, "Error retrieving DataPipe interface pairs"},
    };
    for (const auto& c : cases) {
        // Both cases expect the same line, so the log is emptied first; otherwise the second could
        // pass on what the first one wrote.
        capture.clear();
        ZKClient src(c.src), dest(c.dest);
        PipelineEnds ends;
        EXPECT_EQ(amhx::datapath::connectPipelineEnds(hx, kTag, kJob, src, c.src, dest, c.dest, ends), 20);
        EXPECT_TRUE(capture.contains(c.line)) << c.dest;
    }
    // A configured pair names a client whose row is gone: no short name.
    sql("INSERT INTO archPipeline (id, srcClientId, destClientId, srcInterface, destInterface, isActive) VALUES"
        " (1, 900, 940, 'if-a', 'if-b', 1)");
    // No row is added for client 940, yet the configured pair is enough to settle both interfaces.
    // The request gets past the interface step and fails at the short name, again with 20, so the
    // log line is what tells the two failures apart.
    ZKClient src(900ul), dest(940ul);
    PipelineEnds ends;
    capture.clear();
    EXPECT_EQ(amhx::datapath::connectPipelineEnds(hx, kTag, kJob, src, 900, dest, 940, ends), 20);
    // The interfaces are filled in before the names are looked up and stay in the output although
    // the call fails.
    EXPECT_EQ(ends.srcInterface, "if-a");
    EXPECT_EQ(ends.destInterface, "if-b");
    EXPECT_TRUE(capture.contains("Error retrieving Pipeline Destination Client Short Name"));

    // The same pair asked for from the gone client's side.
    ZKClient goneSource(940ul), liveDest(900ul);
    PipelineEnds reversed;
    capture.clear();
    EXPECT_EQ(amhx::datapath::connectPipelineEnds(hx, kTag, kJob, goneSource, 940, liveDest, 900, reversed), 20);
    // The pair is stored as 900 to 940 but serves the opposite direction too, with its interfaces
    // swapped: source 940 gets if-b, the stored destination's interface.
    EXPECT_EQ(reversed.srcInterface, "if-b");
    EXPECT_TRUE(capture.contains("Error retrieving Pipeline Source Client Short Name"));
}

// A job too wide for its column takes no turn on the configured pair, never
// as job 77: the ends go by their host names.
TEST_F(PipelineEndsTest, AJobTooWideForItsColumnTakesNoTurnOnAPair) {
    // The use count starts at 0 so that a turn taken on this pair would show in the catalogue.
    sql("INSERT INTO archPipeline (id, srcClientId, destClientId, srcInterface, destInterface, isActive, useCount_h)"
        " VALUES (1, 900, 920, 'if-a', 'if-b', 1, 0)");
    ZKClient src(900ul), dest(920ul);
    PipelineEnds ends;
    // The job id passed is 4294967373. Cut to 32 bits it would be 77 and could use the pair;
    // instead the call succeeds with the host names.
    EXPECT_EQ(amhx::datapath::connectPipelineEnds(hx, kTag, (1LL << 32) + kJob, src, 900, dest, 920, ends), 0);
    EXPECT_EQ(ends.srcInterface, "client1.net");
    EXPECT_EQ(ends.destInterface, "dest11.net");
    EXPECT_EQ(catalog.scalar("SELECT useCount_h FROM archPipeline WHERE id = 1"), 0);
}

TEST_F(PipelineEndsTest, ALockedKeyIsStatus2AndABadPassPhraseCountsAsNone) {
    zk::clients::resetArMgrClient();
    RestoreKeyUnlock unlock;
    unlock.jobId = kJob;
    unlock.quadrelId = 2;
    unlock.clientId = 930;  // no such client: its key cannot be opened
    unlock.clientName = "client1";
    unlock.wrappedPassPhrase = "not-a-wrapped-text";
    unlock.handOverInClientDaemon = true;
    // The process name is global to the test program, so it is kept here and put back after the
    // loop.
    const std::string process = EvDebug::getProcessName();
    // The same unlock runs under two process names. Status, log lines and event are the same for
    // both; the difference is whether the key is handed over.
    for (const char* name : {"zkd", "RuderAdurare"}) {
        EvDebug::setProcessName(name);
        // Empties the exchange record, so the count below belongs to this process name alone. No
        // answer is set up either, and the hand-over attempted by zkd is logged as failed.
        zk::clients::resetArMgrClient();
        capture.clear();
        EXPECT_EQ(amhx::datapath::unlockRestoreKey(hx, kTag, unlock), 2);
        EXPECT_TRUE(capture.contains("Failed to decrypt pass-phrase"));
        EXPECT_TRUE(capture.contains("Error in unlockPriKey() for jobId [77] clientId [930]"));
        EXPECT_TRUE(matest::hasEvent(capture, 0x50000012, kJob));
        const auto exchanges = zk::clients::arMgrClientRecord().exchanges;
        if (std::string(name) == "zkd") {
            ASSERT_EQ(exchanges.size(), 1u);
            EXPECT_EQ(exchanges[0].field3, 5);
            EXPECT_EQ(exchanges[0].clientId, 930);
            EXPECT_EQ(exchanges[0].passPhrase, "") << "the undecryptable pass-phrase is handed over as none";
            EXPECT_TRUE(capture.contains("Unable to exchange key info with RuderAdurare."));
        } else {
            EXPECT_TRUE(exchanges.empty()) << "only the client daemon hands the key over";
        }
    }
    EvDebug::setProcessName(process.c_str());
}

// The restore's pass-phrase comes wrapped under the client's network password:
// the client daemon hands it over opened.
TEST_F(PipelineEndsTest, APassPhraseUnderTheClientsNetworkPasswordIsHandedOverOpened) {
    zk::test::KeyFiles keys(catalog);
    // The pass-phrase is opened with the password of the client named in clientName, while the key
    // is looked up by clientId. Naming client1 with id 930 lets the hand-over work although the
    // unlock still ends with 2.
    sql("UPDATE APP_Client SET client_password = '" + zk::test::KeyFiles::stored("netpw") + "' WHERE id = 900");
    const std::string phrase = "the user's phrase";
    // Builds what a restore would carry: the phrase encrypted under netpw, then turned into hex
    // text. The unlock has to undo both layers to hand over the plain phrase.
    const std::string wrapped = Zkc::wrapKeyToHex(Zkc::netEncrypt(ZkcBucket(phrase.data(), phrase.size()), "netpw"), false);
    RestoreKeyUnlock unlock;
    unlock.jobId = kJob;
    unlock.quadrelId = 2;
    unlock.clientId = 930;  // no such client: its key cannot be opened
    unlock.clientName = "client1";
    // The request holds a pointer into wrapped, so that string has to live until the last unlock
    // call.
    unlock.wrappedPassPhrase = wrapped.c_str();
    unlock.handOverInClientDaemon = true;
    const std::string process = EvDebug::getProcessName();
    EvDebug::setProcessName("zkd");
    zk::clients::resetArMgrClient();
    // Answers the exchange with success; the check on the missing "Unable to exchange key info"
    // line depends on it.
    zk::clients::setExchangeKeyInfoAnswer(0, {});
    EXPECT_EQ(amhx::datapath::unlockRestoreKey(hx, kTag, unlock), 2);
    // A client whose network password cannot be read gets no pass-phrase, and nothing is decrypted.
    unlock.clientName = "nobody";
    EXPECT_EQ(amhx::datapath::unlockRestoreKey(hx, kTag, unlock), 2);
    EvDebug::setProcessName(process.c_str());
    // The log is not cleared between the two calls, so these absences hold for both of them.
    EXPECT_FALSE(capture.contains("Failed to decrypt pass-phrase"));
    EXPECT_FALSE(capture.contains("Unable to exchange key info")) << "the hand-over went through";
    const auto exchanges = zk::clients::arMgrClientRecord().exchanges;
    ASSERT_EQ(exchanges.size(), 2u);
    EXPECT_EQ(exchanges[0].passPhrase, phrase);
    EXPECT_EQ(exchanges[1].passPhrase, "");
    zk::clients::resetArMgrClient();
}

TEST_F(PipelineEndsTest, ARestoreJobKeepsOneItemWithTheLastCopyItRead) {
    long long copy = 0;
    EXPECT_EQ(hx.setCopyIdUsedForRestore(kJob, 101, nullptr), 0);
    // The second call replaces the copy of the first: one row remains and it holds 102, not 101.
    EXPECT_EQ(hx.setCopyIdUsedForRestore(kJob, 102, nullptr), 0);
    EXPECT_EQ(restoreCopyRows(kJob, copy), 1);
    EXPECT_EQ(copy, 102);
    {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        // Uses job 78, which has no item yet, on a transaction that is then rolled back. A count
        // of 0 afterwards shows the write went through the given transaction and was not committed
        // on its own.
        EXPECT_EQ(hx.setCopyIdUsedForRestore(kJob + 1, 103, &tran), 0);
        tran.rollbackTran();
    }
    EXPECT_EQ(restoreCopyRows(kJob + 1, copy), 0) << "written on the caller's transaction";
}

TEST_F(PipelineEndsTest, TheOpenArchiveFileEventNamesTheFilesBackupJobPolicyCopyAndSubclient) {
    // Archive file 4000 of deployment 2 was written by backup job 12 of
    // subclient 'logs' (application 501) in policy 20. The policy, copy and
    // subclient each come after another of their table.
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, subclientName) VALUES (501, 900, 33, 'logs');"
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, isValid) VALUES"
        " (4000, 'af', 2, 20, 501, 1, 1700000000, 12, 1)");
    ASSERT_EQ(amhx::datapath::logOpenArchiveFileEvent(kJob, 4000, 202, 2, 20), 1);
    ASSERT_EQ(capture.events().size(), 1u);
    const std::vector<zk::log::EventArg> args = capture.events()[0].args;
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[0].kind, 5);
    const int32_t backupJob = 12;
    // The job id travels as the four raw bytes of a 32-bit integer in the machine's own byte
    // order, so it is compared with the memory of such an integer and not with the text "12".
    EXPECT_EQ(args[0].bytes, std::string(reinterpret_cast<const char*>(&backupJob), sizeof(backupJob)));
    EXPECT_EQ(args[1].bytes, "SP-Log");
    EXPECT_EQ(args[2].bytes, "LogSecondary");
    EXPECT_EQ(args[3].bytes, "2023-11-14 22:13:20") << "the file's creation time, UTC";
    EXPECT_EQ(args[4].bytes, "logs");

    // Asks as job 78, because job 77 has already had its event and could be answered on that
    // ground. The result is 0 and the event count stays at 1.
    EXPECT_EQ(amhx::datapath::logOpenArchiveFileEvent(kJob + 1, 4000, 202, 4, 20), 0)
        << "no archive file 4000 in deployment 4";
    EXPECT_EQ(capture.events().size(), 1u);
}

TEST_F(PipelineEndsTest, TheOpenArchiveFileEventIsRaisedOncePerRestoreJob) {
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, isValid) VALUES"
        " (4000, 'af', 2, 10, 500, 1, 1700000000, 12, 1)");
    // Returns 1 when the restore job has been told about the file, whether by this call or an
    // earlier one, and 0 when no event could be made.
    EXPECT_EQ(amhx::datapath::logOpenArchiveFileEvent(kJob, 4000, 101, 2, 10), 1);
    ASSERT_EQ(capture.events().size(), 1u);
    const auto event = capture.events()[0];
    EXPECT_EQ(event.messageId, 0x0D0000D8);
    EXPECT_EQ(event.jobId, kJob);
    EXPECT_EQ(event.args.size(), 5u);
    zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", "2");  // the steps are logged
    // Drops settings that are read once and then kept, so the new debug level takes effect; the
    // same is needed after setting it back.
    zk::settings::resetOnceValues();
    EXPECT_EQ(amhx::datapath::logOpenArchiveFileEvent(kJob, 4000, 101, 2, 10), 1)
        << "already raised for this restore job";
    zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", "0");
    zk::settings::resetOnceValues();
    EXPECT_TRUE(capture.contains("Open archive file event already logged, not generating event again for the same "
                                 "restore job."));
    EXPECT_EQ(amhx::datapath::logOpenArchiveFileEvent(kJob + 1, 4000, 101, 2, 10), 1);
    EXPECT_EQ(capture.events().size(), 2u) << "a second restore job is told again";
    // Job 77 already has its event, yet a missing file still gives 0: the earlier event does not
    // hide a failed look-up.
    EXPECT_EQ(amhx::datapath::logOpenArchiveFileEvent(kJob, 4001, 101, 2, 10), 0) << "no such archive file";
    EXPECT_EQ(amhx::datapath::logOpenArchiveFileEvent(kJob, 1ull << 33, 101, 2, 10), 0)
        << "an id too wide names no file";
    EXPECT_TRUE(capture.contains("Failed to retrieve information to show events"));
    // A restore job too wide for its column names no job: restore job 79 is
    // not told now, and is told when it asks itself.
    EXPECT_EQ(amhx::datapath::logOpenArchiveFileEvent((1ull << 32) + kJob + 2, 4000, 101, 2, 10), 0);
    EXPECT_EQ(capture.events().size(), 2u);
    // Getting a new event here shows that the refused wide id, whose low 32 bits are 79, did not
    // mark job 79 as told.
    EXPECT_EQ(amhx::datapath::logOpenArchiveFileEvent(kJob + 2, 4000, 101, 2, 10), 1);
    EXPECT_EQ(capture.events().size(), 3u);
}

}  // namespace
