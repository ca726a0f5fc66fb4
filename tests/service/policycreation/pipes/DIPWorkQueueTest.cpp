// Wildcard interface types, the work-queue message of interface pairs and its
// submission through the platform's work-queue library.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Db/Tbl/archPipeline.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "service/policycreation/WildcardDIPWorkqueueParams.h"
#include "service/policycreation/WildcardInterfaces.h"
#include "tests/support/workqueue/WorkQueueStub.h"

namespace {

using App::WildcardDIPPair;
using App::WildcardDIPWorkqueueParams;
using HX = ArchiveManagerHX;

TEST(WildcardInterfaces, TypesOfTextsAndFlags) {
    struct TextCase {
        const char* text;
        int type;
    };
    for (const TextCase& c : {TextCase{"", 0}, {"eth0", 0}, {"10.0.0.0/24", 1}, {"*", 2}, {"10.*/8", 2}})
        EXPECT_EQ(getWildcardInterfaceTypeFromInterface(c.text), c.type) << c.text;

    // The source end uses bits 1 (slash) and 2 (star), the destination end bits 4 and 8. Flags 9
    // are therefore a slash at the source and a star at the destination, giving types 1 and 2.
    struct FlagCase {
        int flags, source, dest;
    };
    // Both bits of one end: "/" is tested first (a "*/" text stores 3, types as 1).
    for (const FlagCase& c : {FlagCase{0, 0, 0}, {3, 1, 0}, {2, 2, 0}, {12, 0, 1}, {8, 0, 2}, {9, 1, 2}}) {
        // The second argument picks the end: 1 reads the source bits and 0 the destination bits.
        EXPECT_EQ(getWildcardInterfaceTypeFromFlags(c.flags, 1), c.source) << c.flags;
        EXPECT_EQ(getWildcardInterfaceTypeFromFlags(c.flags, 0), c.dest) << c.flags;
    }

    struct PairCase {
        const char* src;
        const char* dest;
        int flags;
    };
    for (const PairCase& c : {PairCase{"eth0", "eth1", 0}, {"10.1.0.0/16", "*", 9}, {"10.*/8", "", 3},
                              {"", "192.168.0.0/24", 4}, {"a*", "b*/c", 14}})
        EXPECT_EQ(computeArchPipeLineFlags(c.src, c.dest), c.flags) << c.src << " " << c.dest;
}

// The flags are set independently of the interface texts and may contradict them. That lets a test
// show which of the two the wildcard types in a message are taken from.
ArchPipeline_t pair(int id, int flags, int isActive) {
    ArchPipeline_t row;
    row.id = id;
    row.srcClientId = 11;
    row.destClientId = 12;
    row.srcGroupId = 21;
    row.destGroupId = 22;
    std::snprintf(row.srcInterface, sizeof row.srcInterface, "10.0.0.0/8");
    std::snprintf(row.destInterface, sizeof row.destInterface, "eth%d", id);
    row.flags = flags;
    row.isActive = isActive;
    return row;
}

// Fields of records read back (nested ones come back as plain records).
long long numberOf(const VLMessageBase& message, const VLField& field) {
    // An absent field gives a null pointer, which is turned into -1. No id or type used in these
    // tests has that value, so -1 can be checked as "not in the message".
    const long long* value = message.getint64(field.index, field.tag, App::WorkQueueRecord::kNoCheck, field.check);
    return value ? *value : -1;
}

const VLMessageBase* recordOf(const VLMessageBase& message, const VLField& field) {
    return message.record({field.index, field.tag});
}

std::string textOf(const VLMessageBase& message, const VLField& field) {
    const std::string* value = message.getstring(field.index, field.tag, App::WorkQueueRecord::kNoCheck, field.check);
    return value ? *value : "<none>";
}

// Clients and groups travel as nested records with the id inside, so two reads are needed; a
// missing record and a missing id both give -1.
long long referenceOf(const VLMessageBase& message, const VLField& field) {
    const VLMessageBase* reference = recordOf(message, field);
    return reference ? numberOf(*reference, App::EntityReference::kId) : -1;
}

// A text that cannot be parsed is reported as a failure, but the message is still returned.
// Callers that keep references into the message must hold on to the pointer for as long as they
// use them.
std::unique_ptr<WildcardDIPWorkqueueParams> parse(const std::string& params) {
    auto message = std::make_unique<WildcardDIPWorkqueueParams>();
    EXPECT_EQ(message->unserialize(params), 0) << params;
    return message;
}

TEST(DIPWorkQueueParams, PairRequestsCarryTheCurrentPairAndThePreviousOneOfAChange) {
    const ArchPipeline_t current = pair(7, 1 + 8, 5);
    const ArchPipeline_t previous = pair(7, 0, 0);
    std::string params;
    // Without a previous pair the message leaves that record out altogether instead of sending an
    // empty one, as the null check below shows.
    ASSERT_EQ(HX::PopulateWorkQueueParamsForDIP(&current, nullptr, App::WILDCARD_DIP_PAIR_CREATED, params),
              0);
    const auto createdMessage = parse(params);
    const WildcardDIPWorkqueueParams& created = *createdMessage;
    EXPECT_EQ(created.messageType(), (VLMessageBase::FieldId{30, 2569}));
    EXPECT_EQ(numberOf(created, WildcardDIPWorkqueueParams::kRequestType), 1);
    EXPECT_EQ(numberOf(created, WildcardDIPWorkqueueParams::kPairId), 7);
    EXPECT_EQ(recordOf(created, WildcardDIPWorkqueueParams::kPreviousPair), nullptr);
    const VLMessageBase* now = recordOf(created, WildcardDIPWorkqueueParams::kCurrentPair);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->messageType(), (VLMessageBase::FieldId{30, 2567}));
    EXPECT_EQ(referenceOf(*now, WildcardDIPPair::kSrcClient), 11);
    EXPECT_EQ(referenceOf(*now, WildcardDIPPair::kDestClient), 12);
    EXPECT_EQ(referenceOf(*now, WildcardDIPPair::kSrcGroup), 21);
    EXPECT_EQ(referenceOf(*now, WildcardDIPPair::kDestGroup), 22);
    EXPECT_EQ(recordOf(*now, WildcardDIPPair::kSrcClient)->messageType(), (VLMessageBase::FieldId{18, 4}));
    // Client and group references differ in their record type, 18.4 against 18.28, so a reader can
    // tell the two kinds of id apart.
    EXPECT_EQ(recordOf(*now, WildcardDIPPair::kSrcGroup)->messageType(), (VLMessageBase::FieldId{18, 28}));
    EXPECT_EQ(textOf(*now, WildcardDIPPair::kSrcInterface), "10.0.0.0/8");
    EXPECT_EQ(textOf(*now, WildcardDIPPair::kDestInterface), "eth7");
    EXPECT_EQ(numberOf(*now, WildcardDIPPair::kSrcWildcardType), 1);
    // The destination text "eth7" has no wildcard, yet its type is 2: the types come from the
    // stored flags, here bit 8, and not from the interface texts.
    EXPECT_EQ(numberOf(*now, WildcardDIPPair::kDestWildcardType), 2);
    EXPECT_EQ(numberOf(*now, WildcardDIPPair::kIsActive), 1);  // any non-zero value travels as 1

    ASSERT_EQ(
        HX::PopulateWorkQueueParamsForDIP(&current, &previous, App::WILDCARD_DIP_PAIR_CHANGED, params), 0);
    const auto changedMessage = parse(params);
    const WildcardDIPWorkqueueParams& changed = *changedMessage;
    // Every field at the numbers the readers of the token know it by.
    const std::string previousText = "3.3={30.2567|1.1={18.4|0.0=11;};2.2={18.4|0.0=12;};3.3={18.28|0.0=21;};"
                                     "4.4={18.28|0.0=22;};5.5=\"10.0.0.0/8\";6.9=\"eth7\";7.13=0;8.14=0;9.15=0;};";
    const std::string currentText = "4.4={30.2567|1.1={18.4|0.0=11;};2.2={18.4|0.0=12;};3.3={18.28|0.0=21;};"
                                    "4.4={18.28|0.0=22;};5.5=\"10.0.0.0/8\";6.9=\"eth7\";7.13=1;8.14=2;9.15=1;};";
    // The whole text is compared because reads through the field constants could still succeed
    // after a constant was renumbered, while readers elsewhere rely on the numbers. Records are
    // nested in braces that open with their type, and the previous pair comes before the current
    // one.
    EXPECT_EQ(params, "{30.2569|1.1=3;2.2=7;" + previousText + currentText + "}");
    EXPECT_EQ(numberOf(changed, WildcardDIPWorkqueueParams::kRequestType), 3);
    const VLMessageBase* before = recordOf(changed, WildcardDIPWorkqueueParams::kPreviousPair);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(numberOf(*before, WildcardDIPPair::kSrcWildcardType), 0);
    EXPECT_EQ(numberOf(*before, WildcardDIPPair::kIsActive), 0);
    EXPECT_NE(recordOf(changed, WildcardDIPWorkqueueParams::kCurrentPair), nullptr);

    zk::log::Capture log;
    // The current pair is required for every kind of request tried here; having a previous one
    // does not make up for it, and the result is 2.
    EXPECT_EQ(HX::PopulateWorkQueueParamsForDIP(nullptr, &previous, App::WILDCARD_DIP_PAIR_CHANGED, params),
              2);
    EXPECT_TRUE(log.contains("Received NULL data"));
}

class DIPSubmission : public ::testing::Test {
protected:
    zk::log::Capture log;
};

TEST_F(DIPSubmission, TokensGoToTheWorkQueueWithTheTransaction) {
    zk::test::WorkQueueStub queue(ARCHMGR_WORKQUEUE_STUB_DIR);
    const ArchPipeline_t current = pair(3, 0, 1);
    DBtran tran;
    // The transaction must reach the library as the same pointer, so that the token belongs to the
    // caller's unit of work. The second submission passes none and the stub must see null.
    ASSERT_EQ(HX::SubmitWorkQueueRequestForDIP(&current, nullptr, App::WILDCARD_DIP_PAIR_DELETED, &tran), 0);
    ASSERT_EQ(HX::SubmitWorkQueueRequestForDIPClientUpdate(44, App::WILDCARD_DIP_CLIENT_DELETED, nullptr),
              0);
    ASSERT_EQ(queue.calls().size(), 2u);
    const WorkQueueStubCall& call = queue.calls()[0];
    EXPECT_EQ(call.first, 0);
    EXPECT_EQ(call.tokenType, 54);
    EXPECT_EQ(call.mode, 2);
    EXPECT_EQ(call.option, 0);
    EXPECT_EQ(call.tran, &tran);
    EXPECT_EQ(call.seventh + call.eighth + call.ninth, 0);
    EXPECT_FALSE(call.lastSet);
    // A deletion sends the removed pair as the current one, under request type 2.
    EXPECT_EQ(numberOf(*parse(call.params), WildcardDIPWorkqueueParams::kRequestType), 2);

    const auto clientMessage = parse(queue.calls()[1].params);
    const WildcardDIPWorkqueueParams& client = *clientMessage;
    EXPECT_EQ(queue.calls()[1].tran, nullptr);
    EXPECT_EQ(numberOf(client, WildcardDIPWorkqueueParams::kRequestType), 8);
    EXPECT_EQ(referenceOf(client, WildcardDIPWorkqueueParams::kClient), 44);
    EXPECT_EQ(queue.calls()[1].params, "{30.2569|1.1=8;5.5={18.4|0.0=44;};}");  // the client at 5.5
    EXPECT_EQ(recordOf(client, WildcardDIPWorkqueueParams::kCurrentPair), nullptr);
    // The -1 comes from numberOf() and means that a client request carries no pair id, just as it
    // carries no pair record.
    EXPECT_EQ(numberOf(client, WildcardDIPWorkqueueParams::kPairId), -1);

    // Only a new name or a deletion is a client request.
    EXPECT_EQ(HX::SubmitWorkQueueRequestForDIPClientUpdate(
                  44, static_cast<App::WildcardDIPProcessRequestType>(5), nullptr),
              2);
    EXPECT_TRUE(log.contains("Invalid request : [5]"));
    // The count is still two, so the invalid request was turned down before anything was sent to
    // the queue.
    EXPECT_EQ(queue.calls().size(), 2u);
}

TEST_F(DIPSubmission, AWorkQueueThatRefusesIsMissingOrLacksItsEntryFailsTheSubmission) {
    const ArchPipeline_t current = pair(3, 0, 1);
    {
        // Each stub has its own block, so the first is gone before the next one points to a
        // different library directory.
        zk::test::WorkQueueStub queue(ARCHMGR_WORKQUEUE_STUB_DIR);
        queue.refuse(true);
        // This inner call reports failure as 0, the reverse of the functions built on it, which
        // return 0 for success and 2 for failure. A caller has to translate the result and not
        // pass it on.
        EXPECT_EQ(HX::SubmitWorkQueueRequestInternal(54, 2, 0, "params", nullptr), 0);
        EXPECT_TRUE(log.contains("Error submitting work token for processing dips with work token params : [params]"));
        EXPECT_EQ(HX::SubmitWorkQueueRequestForDIP(&current, nullptr, App::WILDCARD_DIP_PAIR_CREATED,
                                                                 nullptr),
                  2);
        // Both refused submissions were recorded: the library was loaded and called each time, and
        // the failure came from its answer.
        EXPECT_EQ(queue.calls().size(), 2u);
    }
    {
        zk::test::WorkQueueStub queue(ARCHMGR_WORKQUEUE_NOENTRY_DIR);
        // Here the library can be loaded but does not export the submit function. The result is 0
        // again, so the log is what tells this case from a refusal.
        EXPECT_EQ(HX::SubmitWorkQueueRequestInternal(54, 2, 0, "params", nullptr), 0);
        EXPECT_TRUE(log.contains("GetProcAddress failed (WQAPI_SubmitWorkQueueRequest) [libZKWorkQueueAPI.so]"));
    }
    // Both stubs are gone by now, so the directory is set directly to a place where loading the
    // library has to fail.
    zk::settings::set("Platform", "LIBRARY_DIR", "/nonexistent");
    EXPECT_EQ(HX::SubmitWorkQueueRequestForDIPClientUpdate(9, App::WILDCARD_DIP_CLIENT_RENAMED, nullptr),
              2);
    EXPECT_TRUE(log.contains("Failed to load library (libZKWorkQueueAPI.so). Error ("));
    // The setting would otherwise outlive this test. The checks before it are EXPECTs, which do
    // not leave the function, so this line is reached even when one of them fails.
    zk::settings::erase("Platform", "LIBRARY_DIR");
}

}  // namespace
