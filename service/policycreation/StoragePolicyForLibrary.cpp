// The storage policy of a media library, created by the XML request handler:
// the creation request carries the policy's name, its primary copy's name and
// the library; the reply carries the created copy with its policy. Nothing is
// written to the catalogue here, so a failure has nothing to undo.
#include <memory>
#include <string>

#include "Db/Tbl/archGroup.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvEvent.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMLibraryDB.h"
#include "platform/msg/LibraryEntity.h"
#include "platform/msg/StoragePolicyCreationMsgs.h"
#include "platform/msg/XMLHandler.h"
#include "service/policycreation/StoragePolicyForLibraryRecords.h"

namespace {

// Tag that every log line of this creation carries, in the helpers as well as in the entry point.
constexpr const char* kTag = "ArchiveManagerHX::CreateStoragePolicyForLibrary";
constexpr int kTextSize = 1024;
// This code and the next serve twice: they are returned in ret.errorCode, and eventText turns the
// same number into the message beside it.
constexpr int kRequestNotSerialised = 0x230005B4;
constexpr int kReplyNotRead = 0x23000452;
constexpr int kHandlerFailed = -1;
constexpr const char* kDescription = "Automatically created Storage Policy";

using Args = CreateStoragePolicyForLibraryArgs_t;
using Ret = CreateStoragePolicyForLibraryRet_t;
using FieldId = VLMessageBase::FieldId;
using FirstOptions = App::CreateStoragePolicyFirstOptions;
using SecondOptions = App::CreateStoragePolicySecondOptions;

// A global variant of the primary copy: the flag bit that asks for it and the
// option that it sets to 1 in each option record. The first bit set wins.
struct GlobalVariant {
    // Tested with a bitwise and, so other bits set in the request's flags do not disturb the
    // match.
    int flag;
    FieldId firstOption;
    FieldId secondOption;
};
// The order of the rows is the precedence. Flags 0x804000 hold both bits, yet the scan stops at
// the first row, so kOption15 and kOption1 are set and the second row is not looked at.
constexpr GlobalVariant kGlobalVariants[] = {
    {0x4000, FirstOptions::kOption15, SecondOptions::kOption1},
    {0x800000, FirstOptions::kOption24, SecondOptions::kOption15},
};

// The result points into the constant table, so it stays valid for the whole run and nobody frees
// it. Null means that a plain primary copy was asked for.
const GlobalVariant* globalVariantOf(int flags) {
    for (const GlobalVariant& variant : kGlobalVariants)
        if (flags & variant.flag) return &variant;
    return nullptr;
}

// Returns -1 whatever the code is, so that a caller can fill ret and leave in one statement. The
// id and name fields are not touched.
int fail(Ret& ret, int code, std::string text) {
    ret.errorCode = code;
    ret.errorString = std::move(text);
    return -1;
}

// The buffer starts zeroed, so the text is empty if the formatting writes nothing.
std::string eventText(int code) {
    char text[kTextSize] = {0};
    EvEvent::evPrintf(code, text, kTextSize, 0);
    return text;
}

// The library's name; on failure ret holds the media manager's code and text.
bool readLibraryName(EvDebug& log, int libraryId, std::string& name, Ret& ret) {
    MMDebug mmLog;
    MMLibraryDB libraries(mmLog);
    MMLibrary_t library;
    if (libraries.getInfo(libraryId, library, nullptr) != 0) {
        log.Error(kTag, "Failed to get library information for Library[%d].", libraryId);
        // The code is held by the object whose call failed, so it has to be taken from that same
        // object before the text can be looked up.
        const int code = libraries.getErrorCode();
        char text[kTextSize] = {0};
        MMS2BaseError::getErrorStringForCode(code, text, kTextSize, 0);
        fail(ret, code, text);
        return false;
    }
    name = library.aliasName;
    return true;
}

// The library's name, or when a policy already bears it the name with
// "_StoragePolicy" appended; a policy of that name too is the handler's to refuse.
std::string choosePolicyName(const std::string& libraryName) {
    // The lookup is given no transaction. One row is enough, since only the existence of the name
    // matters.
    ArchGroup policies(nullptr);
    policies.setIsolationType(amhx::kIsolationNoTran);
    policies.setTop(1);
    policies.setWhere("name = '%s' ", libraryName.c_str());
    // Only a row that was really read leads to the longer name: a library "Lib1" gives
    // "Lib1_StoragePolicy" when a policy "Lib1" exists. No row, or a read that fails, leaves
    // "Lib1".
    return getOneRow(policies, false, -1, 0) == zk::db::DB_OK ? libraryName + "_StoragePolicy" : libraryName;
}

// Builds the nested part of the request. The library record is attached in both cases, the two
// option records only for a global variant.
std::unique_ptr<VLMessageBase> creationDetails(int libraryId, const std::string& libraryName,
                                               const GlobalVariant* variant) {
    using Details = App::CreateStoragePolicyDetails;
    auto details = std::make_unique<Details>();
    // Both option records are set together from one table row: flag 0x800000 sets kOption24 in the
    // first and kOption15 in the second.
    if (variant) {
        auto first = std::make_unique<FirstOptions>();
        first->setNumber(variant->firstOption, 1);
        // The record is moved into its parent, so its fields must be set before this call;
        // afterwards the local pointer is empty.
        details->setRecord(Details::kFirstOptions, std::move(first));
        auto second = std::make_unique<SecondOptions>();
        second->setNumber(variant->secondOption, 1);
        details->setRecord(Details::kSecondOptions, std::move(second));
    }
    auto library = std::make_unique<ZkEntities::LibraryEntity>();
    library->setNumber(ZkEntities::LibraryEntity::kLibraryId, libraryId);
    library->setText(ZkEntities::LibraryEntity::kLibraryName, libraryName);
    details->setRecord(Details::kLibrary, std::move(library));
    return details;
}

void fillRequest(App::CreateStoragePolicyReq& request, const Args& args, const std::string& libraryName,
                 const std::string& policyName) {
    using Req = App::CreateStoragePolicyReq;
    // Looked up once and used for both the copy's name and the option records, so the two cannot
    // disagree.
    const GlobalVariant* variant = globalVariantOf(args.flags);
    request.setText(Req::kDescription, kDescription);
    request.setText(Req::kStoragePolicyName, policyName);
    request.setText(Req::kCopyName, variant ? "Primary_Global" : "Primary");
    request.setRecord(Req::kDetails, creationDetails(args.libraryId, libraryName, variant));
    request.setNumber(Req::kOption6, 0);
}

// A null record and an unset field both read as 0, which lets readReply go through absent parts of
// the reply without checks of its own.
long long numberOf(const VLMessageBase* record, FieldId field) {
    const long long* value = record ? record->number(field) : nullptr;
    return value ? *value : 0;
}

// Counterpart of numberOf for texts: a null record or an unset field gives an empty string.
std::string textOf(const VLMessageBase* record, FieldId field) {
    const std::string* value = record ? record->text(field) : nullptr;
    return value ? *value : std::string();
}

// The reply's error, or the created copy into ret: 0 or -1.
int readReply(EvDebug& log, const App::CreateStoragePolicyResp& reply, const std::string& policyName, Ret& ret) {
    using Copy = ZkEntities::StoragePolicyCopyEntity;
    const VLMessageBase* error = reply.record(App::CreateStoragePolicyResp::kError);
    // Zero, an unset code and a missing error record all count as success; only a nonzero code
    // takes the failure path.
    if (const long long code = numberOf(error, App::ErrorRecord::kErrorCode)) {
        const std::string text = textOf(error, App::ErrorRecord::kErrorString);
        log.Error(kTag, "Failed to create storage policy[%s]. reason - %s", policyName.c_str(), text.c_str());
        return fail(ret, static_cast<int32_t>(code), text);
    }
    // Reached on the strength of the error record alone. If the reply carries no copy record, the
    // ids become 0, the names empty, and the result is still 0.
    const VLMessageBase* copy = reply.record(App::CreateStoragePolicyResp::kCopy);
    ret.storagePolicyId = static_cast<int32_t>(numberOf(copy, Copy::kStoragePolicyId));
    ret.storagePolicyName = textOf(copy, Copy::kStoragePolicyName);
    ret.copyId = static_cast<int32_t>(numberOf(copy, Copy::kCopyId));
    ret.copyName = textOf(copy, Copy::kCopyName);
    return 0;
}

}  // namespace

// Returns 0 with the copy and its policy in ret, or -1 with an error code and text there. The
// library's name must be read first, because both the policy name and the request are made from
// it.
int ArchiveManagerHX::CreateStoragePolicyForLibrary(CreateStoragePolicyForLibraryArgs_t args,
                                                    CreateStoragePolicyForLibraryRet_t& ret) {
    EvDebug log;
    log.DebugLvl(kTag, kDebugTrace, "Input : Library [%d - %d]. ", args.libraryId, args.flags);
    std::string libraryName;
    // readLibraryName has already put the code and text into ret.
    if (!readLibraryName(log, args.libraryId, libraryName, ret)) return -1;
    const std::string policyName = choosePolicyName(libraryName);

    App::CreateStoragePolicyReq request;
    fillRequest(request, args, libraryName, policyName);
    std::string xml;
    if (request.serializeXml(xml) != 0) {
        log.Error(kTag, "Error  request serialize.");
        return fail(ret, kRequestNotSerialised, eventText(kRequestNotSerialised));
    }
    log.DebugLvl(kTag, kDebugTrace, "XML Request - %s ", xml.c_str());

    XMLHandler handler;
    std::string handlerError;
    // The string xml goes in as the request and comes back as the reply, so the request has to be
    // logged before this call.
    if (handler.handleXMLReq(args.handlerParam, request.getTagID(), xml, handlerError, std::string(), 0) != 0) {
        log.Error(kTag, "Failed to create Storage policy for Library[%s].Error - %s", libraryName.c_str(),
                  handlerError.c_str());
        // The handler's own status is not passed on: the caller gets the fixed code -1 with the
        // handler's text.
        return fail(ret, kHandlerFailed, handlerError);
    }
    log.DebugLvl(kTag, kDebugTrace, "XML Response - %s ", xml.c_str());

    App::CreateStoragePolicyResp reply;
    if (reply.unserializeXml(xml) != 0) {
        log.Error(kTag, "Error response unserialize.");
        return fail(ret, kReplyNotRead, eventText(kReplyNotRead));
    }
    // An answer that parses can still report a refusal, so the final result depends on the error
    // record inside it.
    return readReply(log, reply, policyName, ret);
}
