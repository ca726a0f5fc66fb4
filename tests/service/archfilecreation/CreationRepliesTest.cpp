// Each creation request's whole reply and every input the creating procedure
// gets from it: the catalogue answers a creation time and copy sizes of its
// own, so that a reply field taken from the request instead shows.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Db/Proc/archFileCreate.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"
#include "tests/service/archfilecreation/CreationReplies.h"
#include "tests/service/archfilecreation/CreationTestKit.h"

namespace {

using namespace creationtest;
using namespace zk::db;

constexpr uint64_t kCreate110 = 0x0D0001BD, kCreate100 = 0x0D000196, kCreateFirst = 0x0D0000EC;
constexpr long long kRequestTime = 1'700'000'000, kNow = 1'800'000'000;
constexpr long long kKeptTime = 1'650'000'000;  // the creation time the catalogue answers
constexpr long long kPhysical = 5000, kLogical = 7000;

// Every input of the creating procedure, in its order; the key only as whether there was one.
struct ProcedureInputs {
    std::string name;
    long long quadrelId, archGroupId;
    std::string notApplicable;
    long long flags, appId, fileType, cTime, jobId, backupLevel, isValid, encRSA, encKeyType;
    bool keyText;
    long long archCopyId, afcFlags, clientId, appTypeId, instanceId, rcId, extraValue, encKeyId;
    bool operator==(const ProcedureInputs&) const = default;
};
void PrintTo(const ProcedureInputs& p, std::ostream* out) {
    *out << "{'" << p.name << "' " << p.quadrelId << "/" << p.archGroupId << " '" << p.notApplicable << "' flags "
         << p.flags << " app " << p.appId << " type " << p.fileType << " cTime " << p.cTime << " job " << p.jobId
         << " level " << p.backupLevel << " valid " << p.isValid << " encRSA " << p.encRSA << " keyType "
         << p.encKeyType << " key " << p.keyText << " copy " << p.archCopyId << " afcFlags " << p.afcFlags
         << " client " << p.clientId << " appType " << p.appTypeId << " instance " << p.instanceId << " rc "
         << p.rcId << " extra " << p.extraValue << " keyId " << p.encKeyId << "}";
}

std::vector<ProcedureInputs> g_inputs;
ProcBody g_realCreate;

// Records the inputs, creates the file as the catalogue does and answers the
// kept creation time and the copy's sizes so far.
int recordAndCreate(ProcCall& call) {
    const auto n = [&](size_t i) { return call.intInput(i); };
    g_inputs.push_back({call.textInput(0), n(1), n(2), call.textInput(3), n(4), n(5), n(6), n(7), n(8), n(9), n(10),
                        n(11), n(12), !call.textInput(13).empty(), n(14), n(15), n(16), n(17), n(18), n(19), n(20),
                        n(21)});
    const int rc = g_realCreate(call);
    if (rc != DB_OK || call.rows().empty()) return rc;
    DBRowValues& row = call.rows().front();
    row[zkfam::ArchFileCreate_col::o_cTime] = DBValue(kKeptTime);
    row[zkfam::ArchFileCreate_col::o_currPhysicalSize] = DBValue(kPhysical);
    row[zkfam::ArchFileCreate_col::o_currLogicalSize] = DBValue(kLogical);
    return rc;
}

class CreationRepliesTest : public CreationTest {
protected:
    void SetUp() override {
        CreationTest::SetUp();
        g_inputs.clear();
        g_realCreate = replaceProcedure("archFileCreate", &recordAndCreate);
        zk::seams::setWallClock([] { return kNow; });
    }
    void TearDown() override {
        replaceProcedure("archFileCreate", g_realCreate);
        CreationTest::TearDown();
    }

    // Subclient 60 belongs to client 6 (release 13); the request names client
    // 5 (release 14), which must not decide the flags.
    ZKA_CreateArchiveFileReq110_t distinctRequest() {
        auto r = request(kPlainApp);
        ArchiveFileCreationFields_t& f = r.fields;
        f.flags = 0x2 | 0x10 | 0x200000;
        f.copyFlags = 0x10 | 0x4000;
        f.backupLevel = 0x8000;
        f.clientId = 5;
        f.instanceId = 44;
        r.rcId = 81;
        r.extraValue = 82;
        return r;
    }
    // The inputs of distinctRequest's file on version 110.
    ProcedureInputs inputs110(long long cTime) const {
        return {name, 2, kPolicy, "N/A", 0x1 | 0x200000, kPlainApp, 1, cTime, kJob, 1, 1, 0, 0, false,
                kCopy, 0x14 | 0x4000, 5, 4, 44, 81, 82, 0};
    }
};

TEST_F(CreationRepliesTest, EveryVersionHandsOnItsInputsAndAnswersTheCataloguesOutputs) {
    auto r = distinctRequest();
    const SentReply sent = post(kCreate110, r);
    EXPECT_EQ(sent.code, 0x0D0001BEu);
    EXPECT_EQ(sent.bytes.size(), 80u);
    EXPECT_EQ(sent.as<ZKA_CreateArchiveFileResp110_t>(),
              reply110({.archFileId = 1, .cTime = kKeptTime, .physicalSize = kPhysical, .logicalSize = kLogical}));

    // Version 100 drops the resource, the further value and bits 0x200000
    // and 0x4000; the first version also the request's time.
    ZKA_CreateArchiveFileReq100_t v100;
    v100.fields = distinctRequest().fields;
    v100.cTime = kRequestTime;
    ZKA_CreateArchiveFileReq_t first;
    first.fields = distinctRequest().fields;
    const SentReply sent100 = post(kCreate100, v100);
    const SentReply sentFirst = post(kCreateFirst, first);
    for (const SentReply* s : {&sent100, &sentFirst}) {
        EXPECT_EQ(s->code, 0x0D0000EDu);
        EXPECT_EQ(s->bytes.size(), 40u);
    }
    EXPECT_EQ(sent100.as<ZKA_CreateArchiveFileResp_t>(), reply100(2, kKeptTime));
    EXPECT_EQ(sentFirst.as<ZKA_CreateArchiveFileResp_t>(), reply100(3, kKeptTime));

    ProcedureInputs earlier = inputs110(kRequestTime);
    earlier.flags = 0x1;
    earlier.afcFlags = 0x14;
    earlier.rcId = earlier.extraValue = 0;
    ProcedureInputs oldest = earlier;
    oldest.cTime = kNow;
    EXPECT_EQ(g_inputs, (std::vector<ProcedureInputs>{inputs110(kRequestTime), earlier, oldest}));
}

// The head is filled once the client row is read; the procedure's outputs
// stand in the reply beside a failed commit; a failure before that answers
// its status alone.
TEST_F(CreationRepliesTest, FailuresAnswerWithWhatTheStepsBeforeThemFilled) {
    struct Case {
        const char* what;
        void (*arrange)(const zk::test::TestCatalog&, ZKA_CreateArchiveFileReq110_t&);
        ZKA_CreateArchiveFileResp110_t reply;
    };
    const Case cases[] = {
        {"the retries spent",
         [](const zk::test::TestCatalog&, ZKA_CreateArchiveFileReq110_t&) {
             zk::settings::set("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES", "0");
             faults::injectNext(faults::Point::Call, 1025, "archFileCreate");
         },
         reply110({.cTime = kRequestTime, .status = 39})},
        {"no transaction starts",
         [](const zk::test::TestCatalog&, ZKA_CreateArchiveFileReq110_t&) { faults::injectNext(faults::Point::Start, 2005); },
         reply110({.cTime = kRequestTime, .status = 39})},
        {"the commit fails",
         [](const zk::test::TestCatalog&, ZKA_CreateArchiveFileReq110_t&) { faults::injectNext(faults::Point::Commit, 2005); },
         reply110({.archFileId = 1,
                   .cTime = kKeptTime,
                   .status = 39,
                   .physicalSize = kPhysical,
                   .logicalSize = kLogical})},
        {"no client row (the last case: the others need it)",
         [](const zk::test::TestCatalog& db, ZKA_CreateArchiveFileReq110_t&) {
             ASSERT_EQ(db.exec("DELETE FROM APP_Client WHERE id = 6"), 0);
         },
         refusal110(18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = distinctRequest();
        c.arrange(catalog, r);
        EXPECT_EQ(post(kCreate110, r).as<ZKA_CreateArchiveFileResp110_t>(), c.reply);
        faults::clearAll();
        zk::settings::erase("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES");
    }
    EXPECT_EQ(count("archFile"), 0);
    EXPECT_TRUE(log.contains("Error starting transaction for job ["));
}

}  // namespace
