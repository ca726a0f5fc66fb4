// A media library's storage policy, created through the XML request handler:
// the request that the handler gets, the reply read back into the result, and
// each failure with its code and text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/log/EvEvent.h"
#include "platform/log/LogCapture.h"
#include "platform/msg/LibraryEntity.h"
#include "platform/msg/StoragePolicyCreationMsgs.h"
#include "platform/msg/XMLHandler.h"
#include "service/policycreation/StoragePolicyForLibraryRecords.h"
#include "tests/support/TestCatalog.h"

namespace zk::test {
namespace {

using Req = App::CreateStoragePolicyReq;
using Details = App::CreateStoragePolicyDetails;
using FirstOptions = App::CreateStoragePolicyFirstOptions;
using SecondOptions = App::CreateStoragePolicySecondOptions;
using Library = ZkEntities::LibraryEntity;

// Exercises ArchiveManagerHX::CreateStoragePolicyForLibrary against a scripted XMLHandler and a
// small catalogue of libraries and policies. A test queues a reply, calls create, and then
// inspects the request that the handler recorded and the result record ret. The handler's script
// and recorded requests are static state, so they are reset around each test and again between the
// cases of a loop. The result record is filled with marker values beforehand, which makes it
// visible which fields a call wrote and which it left alone.
constexpr int kLibrary = 7;             // "Tape 7", which no policy bears
constexpr int kNamedLibrary = 8;        // "O'Brien's disk", a policy's name already
constexpr int kHandlerParam = 42;

// The reply of a created policy 31 "Tape 7" with copy 310 "Primary", or of a
// refusal with code and text, as the handler writes it: by record kinds and
// field pairs.
std::string replyText(long long errorCode, const std::string& errorText = {}) {
    // A refusal carries no copy record at all, only the error record, so a caller that read ids
    // from it would find nothing.
    const std::string copy = errorCode != 0 ? "" :
        "<r f=\"1.1\" type=\"18.23\"><n f=\"1.1\">310</n><t f=\"2.2\">Primary</t><t f=\"5.8\">Tape 7</t>"
        "<n f=\"7.7\">31</n></r>";
    // The error record is present in both kinds of reply, with code 0 for success. errorText is
    // put in as it stands, so it must not contain characters that XML would need escaped.
    return "<r type=\"30.330\">" + copy + "<r f=\"3.3\" type=\"30.1595\"><n f=\"1.1\">" +
           std::to_string(errorCode) + "</n><t f=\"2.2\">" + errorText + "</t></r></r>";
}

// Takes the expected text from the same event formatting that the product code can use, so the
// failure cases need not repeat the wording of a message.
std::string eventText(int code) {
    char text[1024] = {0};
    EvEvent::evPrintf(code, text, sizeof(text), 0);
    return text;
}

// Gives -1 for a null record as well as for a missing field, so a check for 0 or 1 fails cleanly
// instead of dereferencing null. It cannot tell a field that really holds -1 from an absent one.
long long numberOf(const VLMessageBase* record, VLMessageBase::FieldId field) {
    const long long* value = record ? record->number(field) : nullptr;
    return value ? *value : -1;
}

// The marker keeps a missing record or field apart from a text that is present but empty.
std::string textOf(const VLMessageBase* record, VLMessageBase::FieldId field) {
    const std::string* value = record ? record->text(field) : nullptr;
    return value ? *value : "<absent>";
}

// Holds the catalogue, the object under test and the result record shared by the helpers. create
// overwrites ret, so a test that calls it more than once and checks ret must refill it with
// sentinel first.
class StoragePolicyForLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        XMLHandler::reset();
        // Library 8's name is taken by policy 20 and its suffixed form by policy 21, while for
        // library 7 only the suffixed form is taken, by policy 22. So library 7 must keep its
        // plain name, and a look-up that tested the wrong name would show. The doubled quotes are
        // SQL for a single one.
        ASSERT_EQ(catalog.exec("INSERT INTO MMLibrary (LibraryId, AliasName) VALUES (7, 'Tape 7'), "
                               "(8, 'O''Brien''s disk');"
                               "INSERT INTO archGroup (id, name) VALUES (20, 'O''Brien''s disk'), "
                               "(21, 'O''Brien''s disk_StoragePolicy'), (22, 'Tape 7_StoragePolicy')"),
                  0);
        ret = sentinel();
    }
    void TearDown() override { XMLHandler::reset(); }

    // What the caller had in the result record before the call.
    static CreateStoragePolicyForLibraryRet_t sentinel() {
        CreateStoragePolicyForLibraryRet_t before;
        // The ids and the code are negative and all different, so neither a default value nor a
        // mix-up between fields could pass for an untouched record.
        before.storagePolicyId = -5;
        before.storagePolicyName = "caller's policy";
        before.copyId = -6;
        before.copyName = "caller's copy";
        before.errorCode = -7;
        before.errorString = "caller's error";
        return before;
    }

    // Returns the call's status; everything else it reports lands in ret. The handler parameter is
    // fixed so that the first test can check that it is handed through.
    int create(int libraryId, int flags = 0) {
        CreateStoragePolicyForLibraryArgs_t args;
        args.libraryId = libraryId;
        args.flags = flags;
        args.handlerParam = kHandlerParam;
        return hx.CreateStoragePolicyForLibrary(args, ret);
    }

    // The one request the handler got, read back as a record.
    std::unique_ptr<Req> sentRequest() {
        // Parsing with the request's own type also proves that the XML is well formed and of the
        // right kind. If there is not exactly one request, the check fails and an empty record
        // comes back.
        const auto requests = XMLHandler::requests();
        auto request = std::make_unique<Req>();
        EXPECT_EQ(requests.size(), 1u);
        if (requests.size() == 1) {
            EXPECT_EQ(request->unserializeXml(requests[0].xml), 0) << requests[0].xml;
        }
        return request;
    }

    // On failure only the code and the text may change; the other four fields must still hold the
    // values from sentinel.
    void expectFailure(int code, const std::string& text) {
        EXPECT_EQ(ret.errorCode, code);
        EXPECT_EQ(ret.errorString, text);
        EXPECT_EQ(ret.storagePolicyId, -5);
        EXPECT_EQ(ret.storagePolicyName, "caller's policy");
        EXPECT_EQ(ret.copyId, -6);
        EXPECT_EQ(ret.copyName, "caller's copy");
    }

    // Members are built in this order, so the catalogue exists before hx and outlives it.
    TestCatalog catalog;
    ArchiveManagerHX hx{nullptr};
    CreateStoragePolicyForLibraryRet_t ret;
};

TEST_F(StoragePolicyForLibrary, SendsThePrimaryCopyOfTheLibraryAndReadsTheCreatedCopyBack) {
    // The reply's three parts are the handler's status, the XML it returns and its error text;
    // status 0 with error code 0 inside the XML is success.
    XMLHandler::scriptReply({0, replyText(0), {}});
    ASSERT_EQ(create(kLibrary), 0);

    const auto requests = XMLHandler::requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].handlerParam, kHandlerParam);
    EXPECT_EQ(requests[0].tagId, Req().getTagID());
    EXPECT_EQ(requests[0].extra, "");
    EXPECT_EQ(requests[0].flags, 0);
    // The handler knows the request only by its numbers: record kinds and field pairs.
    EXPECT_EQ(requests[0].xml,
              "<r type=\"30.329\"><t f=\"1.1\">Tape 7</t><t f=\"2.5\">Primary</t>"
              "<t f=\"3.9\">Automatically created Storage Policy</t><n f=\"6.15\">0</n>"
              "<r f=\"8.17\" type=\"30.328\"><r f=\"10.10\" type=\"18.12\"><n f=\"0.0\">7</n>"
              "<t f=\"1.1\">Tape 7</t></r></r></r>");
    // Reading the same request through the field constants ties each name to its number pair:
    // kStoragePolicyName must find the text written under 1.1, and kCopyName the one under 2.5.
    const auto request = sentRequest();
    EXPECT_EQ(textOf(request.get(), Req::kStoragePolicyName), "Tape 7");
    EXPECT_EQ(textOf(request.get(), Req::kCopyName), "Primary");
    EXPECT_EQ(textOf(request.get(), Req::kDescription), "Automatically created Storage Policy");
    EXPECT_EQ(numberOf(request.get(), Req::kOption6), 0);
    const VLMessageBase* details = request->record(Req::kDetails);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->messageType(), Details().messageType());
    // Without a global flag the two option records are left out altogether, not sent empty.
    EXPECT_EQ(details->record(Details::kFirstOptions), nullptr);
    EXPECT_EQ(details->record(Details::kSecondOptions), nullptr);
    const VLMessageBase* library = details->record(Details::kLibrary);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->messageType(), Library().messageType());
    EXPECT_EQ(numberOf(library, Library::kLibraryId), kLibrary);
    EXPECT_EQ(textOf(library, Library::kLibraryName), "Tape 7");

    // These come from the reply's copy record: policy id 31 from field 7.7, its name from 5.8,
    // copy id 310 from 1.1 and the copy's name from 2.2.
    EXPECT_EQ(ret.storagePolicyId, 31);
    EXPECT_EQ(ret.storagePolicyName, "Tape 7");
    EXPECT_EQ(ret.copyId, 310);
    EXPECT_EQ(ret.copyName, "Primary");
    // Success does not clear the error fields, so callers have to go by the return value and not
    // by errorCode.
    EXPECT_EQ(ret.errorCode, -7);
    EXPECT_EQ(ret.errorString, "caller's error");
}

// The name look-up binds the library's name, quotes and all; a policy that
// already bears the longer name is left to the handler to refuse.
TEST_F(StoragePolicyForLibrary, NamesThePolicyAfterTheLibraryWithASuffixWhenThatNameIsTaken) {
    XMLHandler::scriptReply({0, replyText(0), {}});
    ASSERT_EQ(create(kNamedLibrary), 0);
    const auto request = sentRequest();
    // Policy 21 already has this name too, yet the request still goes out with it: the suffix is
    // added once and the result is not looked up again.
    EXPECT_EQ(textOf(request.get(), Req::kStoragePolicyName), "O'Brien's disk_StoragePolicy");
    // Only the policy gets the suffix; the library record must keep the library's real name.
    EXPECT_EQ(textOf(request->record(Req::kDetails)->record(Details::kLibrary), Library::kLibraryName),
              "O'Brien's disk");
}

TEST_F(StoragePolicyForLibrary, GlobalVariantsSetTheirOptionRecords) {
    struct Case {
        int flags;
        const char* copyName;
        // Each variant sets one field in either option record; the unset ones are the fields that
        // the other variant would have used.
        VLMessageBase::FieldId firstSet, firstUnset, secondSet, secondUnset;
        const char* options;  // the two option records as the handler reads them
    };
    const char* kFirstVariant =
        "<r f=\"7.7\" type=\"30.300\"><n f=\"15.15\">1</n></r><r f=\"9.9\" type=\"30.302\"><n f=\"1.1\">1</n></r>";
    // 0x4000 sets option 15 in the first record and option 1 in the second; 0x800000 sets 24 and
    // 15. The third case has both bits plus bit 1 and expects the same as 0x4000 alone, so 0x4000
    // takes precedence and the extra bit changes nothing.
    const Case cases[] = {
        {0x4000, "Primary_Global", FirstOptions::kOption15, FirstOptions::kOption24, SecondOptions::kOption1,
         SecondOptions::kOption15, kFirstVariant},
        {0x800000, "Primary_Global", FirstOptions::kOption24, FirstOptions::kOption15, SecondOptions::kOption15,
         SecondOptions::kOption1,
         "<r f=\"7.7\" type=\"30.300\"><n f=\"24.24\">1</n></r><r f=\"9.9\" type=\"30.302\"><n f=\"15.15\">1</n></r>"},
        {0x4000 | 0x800000 | 1, "Primary_Global", FirstOptions::kOption15, FirstOptions::kOption24,
         SecondOptions::kOption1, SecondOptions::kOption15, kFirstVariant},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Clears the previous case's request, without which the count of one below would fail from
        // the second case on.
        XMLHandler::reset();
        XMLHandler::scriptReply({0, replyText(0), {}});
        ASSERT_EQ(create(kLibrary, c.flags), 0);
        ASSERT_EQ(XMLHandler::requests().size(), 1u);
        // The searched text runs from the opening of the details record to that of the library
        // record, so it also fixes the order of the records and leaves no room for a further one
        // between them.
        EXPECT_NE(XMLHandler::requests()[0].xml.find(std::string("<r f=\"8.17\" type=\"30.328\">") + c.options +
                                                     "<r f=\"10.10\" type=\"18.12\">"),
                  std::string::npos)
            << XMLHandler::requests()[0].xml;
        const auto request = sentRequest();
        EXPECT_EQ(textOf(request.get(), Req::kCopyName), c.copyName);
        const VLMessageBase* details = request->record(Req::kDetails);
        ASSERT_NE(details, nullptr);
        const VLMessageBase* first = details->record(Details::kFirstOptions);
        const VLMessageBase* second = details->record(Details::kSecondOptions);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->messageType(), FirstOptions().messageType());
        EXPECT_EQ(second->messageType(), SecondOptions().messageType());
        EXPECT_EQ(numberOf(first, c.firstSet), 1);
        // The other variant's field must be absent, not merely 0, hence the test on the pointer
        // instead of numberOf.
        EXPECT_EQ(first->number(c.firstUnset), nullptr);
        EXPECT_EQ(numberOf(second, c.secondSet), 1);
        EXPECT_EQ(second->number(c.secondUnset), nullptr);
        EXPECT_NE(details->record(Details::kLibrary), nullptr);
    }
    // Any other bit asks for the plain primary copy.
    XMLHandler::reset();
    XMLHandler::scriptReply({0, replyText(0), {}});
    // Bit 1 on its own is neither of the global flags, so the copy keeps the name Primary.
    ASSERT_EQ(create(kLibrary, 1), 0);
    EXPECT_EQ(textOf(sentRequest().get(), Req::kCopyName), "Primary");
}

TEST_F(StoragePolicyForLibrary, FailuresSetTheErrorAndKeepTheCallersIdsAndNames) {
    struct Case {
        const char* name;
        int libraryId;
        // False means that the call is expected to fail before it reaches the handler; reply is
        // then not used.
        bool scripted;
        XMLHandler::Reply reply;
        int code;
        std::string text;
        const char* logged;
    };
    // The cases follow the call's stages. Library 99 is not in the catalogue, so nothing is sent.
    // A handler status of 5 becomes code -1 with the handler's own text, even when that is empty.
    // A reply that is cut short, or that has the request's kind 30.329 instead of 30.330, gives
    // the unserialize event. A well-formed refusal passes its own code and text through.
    const Case cases[] = {
        {"library not read", 99, false, {}, 100, "Media management error [100]",
         "Failed to get library information for Library[99]."},
        {"handler failed without a text", kLibrary, true, {5, {}, {}}, -1, "",
         "Failed to create Storage policy for Library[Tape 7].Error - "},
        {"handler failed", kLibrary, true, {5, {}, "no commserve"}, -1, "no commserve",
         "Failed to create Storage policy for Library[Tape 7].Error - no commserve"},
        {"reply not XML", kLibrary, true, {0, "<r type=\"30.330\"><n f=\"3.3\">x", {}}, 0x23000452,
         eventText(0x23000452), "Error response unserialize."},
        {"reply of another kind", kLibrary, true, {0, "<r type=\"30.329\"/>", {}}, 0x23000452,
         eventText(0x23000452), "Error response unserialize."},
        {"reply reports an error", kLibrary, true, {0, replyText(0x2300001F, "name exists"), {}}, 0x2300001F,
         "name exists", "Failed to create storage policy[Tape 7]. reason - name exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XMLHandler::reset();
        if (c.scripted) XMLHandler::scriptReply(c.reply);
        // The case before has overwritten the error fields, so the markers are put back before
        // each call.
        ret = sentinel();
        // A capture for each case, so that a line logged by an earlier one cannot satisfy the
        // check.
        zk::log::Capture capture;
        EXPECT_EQ(create(c.libraryId), -1);
        expectFailure(c.code, c.text);
        EXPECT_TRUE(capture.contains(c.logged));
        // One request shows that the handler was really reached, and not asked again after its
        // failure; none shows that the unreadable library stopped the call first.
        EXPECT_EQ(XMLHandler::requests().size(), c.scripted ? 1u : 0u);
    }
}

}  // namespace
}  // namespace zk::test
