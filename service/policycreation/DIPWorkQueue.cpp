// Changes of data interface pairs, and of the clients they name, go to the
// server's work queue as tokens of type 54, so that the firewall entries
// derived from the pairs follow. The work queue is a library of the platform
// loaded for each submission. These operations use no service object and log
// on a debug log of their own.
#include <memory>
#include <string>
#include <utility>

#include "Db/Tbl/archPipeline.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/log/EvDebug.h"
#include "platform/process/COxLibrary.h"
#include "service/policycreation/WildcardDIPWorkqueueParams.h"
#include "service/policycreation/WildcardInterfaces.h"

namespace {

constexpr int kWorkTokenWildcardDIP = 54;  // WORK_TOKEN_WILDCARD_DIP
constexpr int kSubmitMode = 2;
constexpr int kSubmitOption = 0;
// The base name only yields the library name shown in log lines. Loading goes by the file name
// below, so a renamed library needs both changed.
constexpr const char* kWorkQueueBaseName = "ZKWorkQueueAPI";
constexpr const char* kWorkQueueFile = "libZKWorkQueueAPI.so";
constexpr const char* kSubmitEntry = "WQAPI_SubmitWorkQueueRequest";

// The work queue's entry: true when it accepted the token.
using SubmitEntry = bool (*)(int, int, int, int, const std::string&, DBtran*, int, int, int, void*);

// The log is built at the first call and kept for the life of the process, so functions without a
// service object share one.
EvDebug& queueLog() {
    static EvDebug log;
    return log;
}

// Replaces params by the serialised message: 0, or 2 when it cannot be serialised.
int serializeParams(const App::WildcardDIPWorkqueueParams& message, std::string& params) {
    // The text is built apart and moved into params only on success, so after a failure the
    // caller's params still hold what they held before.
    std::string text;
    if (message.serialize(text) != 0) return amhx::kStatusFailed;
    params = std::move(text);
    return 0;
}

// 0 when the work queue took the token, else 2.
int submitParams(const std::string& params, DBtran* tran) {
    // The internal call answers 1 for accepted and 0 for failed, the reverse of the status
    // convention here. Only an exact 1 becomes 0.
    return ArchiveManagerHX::SubmitWorkQueueRequestInternal(kWorkTokenWildcardDIP, kSubmitMode, kSubmitOption, params,
                                                            tran) == 1
               ? 0
               : 2;
}

}  // namespace

// Client and client-group references are attached for both ends without looking at the ids, so an
// id of 0 in the row goes out as a reference with id 0. Both wildcard types come from the one
// flags field, read with 1 for the source end and 0 for the destination. isActive is reduced to 1
// or 0, so a stored 5 goes out as 1.
App::WildcardDIPPair::WildcardDIPPair(const ArchPipeline_t& pair) : WorkQueueRecord(30, 2567) {
    attach(kSrcClient, std::make_unique<EntityReference>(EntityReference::kClient, pair.srcClientId));
    attach(kDestClient, std::make_unique<EntityReference>(EntityReference::kClient, pair.destClientId));
    attach(kSrcGroup, std::make_unique<EntityReference>(EntityReference::kClientGroup, pair.srcGroupId));
    attach(kDestGroup, std::make_unique<EntityReference>(EntityReference::kClientGroup, pair.destGroupId));
    set(kSrcInterface, std::string(pair.srcInterface));
    set(kDestInterface, std::string(pair.destInterface));
    set(kSrcWildcardType, getWildcardInterfaceTypeFromFlags(pair.flags, 1));
    set(kDestWildcardType, getWildcardInterfaceTypeFromFlags(pair.flags, 0));
    set(kIsActive, pair.isActive != 0 ? 1 : 0);
}

// current is required and supplies the pair id. previous is optional: when it is null its field is
// not attached at all. params changes only when 0 is returned.
int ArchiveManagerHX::PopulateWorkQueueParamsForDIP(const ArchPipeline_t* current, const ArchPipeline_t* previous,
                                                    App::WildcardDIPProcessRequestType type, std::string& params) {
    if (!current) {
        queueLog().Debug(__PRETTY_FUNCTION__, "Received NULL data");
        return amhx::kStatusFailed;
    }
    App::WildcardDIPWorkqueueParams message;
    message.set(App::WildcardDIPWorkqueueParams::kPairId, current->id);
    message.set(App::WildcardDIPWorkqueueParams::kRequestType, type);
    message.attach(App::WildcardDIPWorkqueueParams::kCurrentPair, std::make_unique<App::WildcardDIPPair>(*current));
    if (previous)
        message.attach(App::WildcardDIPWorkqueueParams::kPreviousPair,
                       std::make_unique<App::WildcardDIPPair>(*previous));
    return serializeParams(message, params);
}

// Nothing is submitted unless the message could be built. Both kinds of failure return the same
// status, so the caller cannot tell them apart.
int ArchiveManagerHX::SubmitWorkQueueRequestForDIP(const ArchPipeline_t* current, const ArchPipeline_t* previous,
                                                   App::WildcardDIPProcessRequestType type, DBtran* tran) {
    std::string params;
    if (PopulateWorkQueueParamsForDIP(current, previous, type, params) != 0) return amhx::kStatusFailed;
    return submitParams(params, tran);
}

// The message names a client instead of a pair, so no pair id and no pair record are set in it.
// Types other than renamed and deleted are turned away before a message is built or the library is
// loaded.
int ArchiveManagerHX::SubmitWorkQueueRequestForDIPClientUpdate(int clientId, App::WildcardDIPProcessRequestType type,
                                                               DBtran* tran) {
    if (type != App::WILDCARD_DIP_CLIENT_RENAMED && type != App::WILDCARD_DIP_CLIENT_DELETED) {
        queueLog().Debug("ArMgrHX::SubmitWorkQueueRequestForDIPClientUpdate", "Invalid request : [%d]",
                         static_cast<int>(type));
        return amhx::kStatusFailed;
    }
    App::WildcardDIPWorkqueueParams message;
    message.attach(App::WildcardDIPWorkqueueParams::kClient,
                   std::make_unique<App::EntityReference>(App::EntityReference::kClient, clientId));
    message.set(App::WildcardDIPWorkqueueParams::kRequestType, type);
    std::string params;
    if (serializeParams(message, params) != 0) return amhx::kStatusFailed;
    return submitParams(params, tran);
}

// The work queue takes only wildcard-pair tokens from the archive manager:
// the token goes out as type 54 whatever tokenType says.
int ArchiveManagerHX::SubmitWorkQueueRequestInternal(int /*tokenType*/, int mode, int option,
                                                     const std::string& params, DBtran* tran) {
    constexpr const char* kTag = "ArMgrHX::SubmitWorkQueueRequestInternal";
    // The library object has to stay in scope until submit has returned, since the entry's address
    // lies in the library it loads.
    COxLibrary library;
    const std::string displayName = COxLibrary::GetLibraryNameForName(kWorkQueueBaseName);
    if (COxError error = library.Load(kWorkQueueFile); error.IsError()) {
        queueLog().Error(kTag, "Failed to load library (%s). Error (%u:%s)  ", displayName.c_str(),
                         error.GetErrorCode(), error.AsString().c_str());
        return 0;
    }
    void* address = nullptr;
    // A lookup that reports no error but leaves address null is refused as well, so the call below
    // never goes through a null pointer.
    if (COxError error = library.GetAddress(kSubmitEntry, address); error.IsError() || !address) {
        queueLog().Error(kTag, "GetProcAddress failed (%s) [%s], Error  (%u:%s) ", kSubmitEntry, displayName.c_str(),
                         error.GetErrorCode(), error.AsString().c_str());
        return 0;
    }
    // The cast is unchecked: the compiler cannot compare SubmitEntry with the library's real
    // signature, so a parameter changed there has to be changed in the alias too. Passing
    // std::string by reference also needs both sides to agree on its layout.
    const auto submit = reinterpret_cast<SubmitEntry>(address);
    if (!submit(0, kWorkTokenWildcardDIP, mode, option, params, tran, 0, 0, 0, nullptr)) {
        queueLog().Error(kTag, "Error submitting work token for processing dips with work token params : [%s]",
                         params.c_str());
        return 0;
    }
    return 1;
}
