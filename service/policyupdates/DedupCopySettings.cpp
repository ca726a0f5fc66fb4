// Configuring a copy's dedup store: the store, its media agent and the
// agent's sub-stores go to the catalogue's configuration procedure as one
// serialised request, on the caller's transaction (or none).
#include <memory>
#include <string>

#include "Db/Proc/MMS2ConfigureSIDBStoreAndSubStoreInfo.h"
#include "Db/Tbl/APP_Client.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/msg/DedupConfigMsgs.h"
#include "service/policyupdates/DedupCopyRecords.h"

namespace {

constexpr const char* kTag = "ArchiveManagerHX::setDedupCopy";
// Returned only when the request cannot be turned into text; database failures give kStatusFailed
// instead, so a caller can tell the two apart.
constexpr int kNotSerialised = 187;
// The numbers the configuration request carries for a new copy store.
constexpr long long kConfigureOperation = 1;
constexpr long long kParallelMode = 2;
constexpr long long kStoreKind = 12;

// Builds the record from the inside out, because each std::move hands a finished child to its
// parent and leaves the local pointer empty. A child must therefore be filled before it is
// attached.
std::unique_ptr<EVGui::SIDBMAInfo> mediaAgentEntry(const SetDedupCopyArgs_t& args) {
    auto client = std::make_unique<EVGui::MediaAgentClient>();
    client->setNumber(EVGui::MediaAgentClient::kClientId, args.mediaAgentClientId);
    auto entry = std::make_unique<EVGui::SIDBMAInfo>();
    entry->setRecord(EVGui::SIDBMAInfo::kMediaAgent, std::move(client));
    // Each sub-store gets its own path record with the same text: numSubStores 3 adds three
    // entries that all hold storePath. With 0 or a negative count the loop does not run and the
    // agent is sent without sub-stores.
    for (int i = 0; i < args.numSubStores; ++i) {
        auto path = std::make_unique<EVGui::SubStorePath>();
        path->setText(EVGui::SubStorePath::kPath, args.storePath);
        auto subStore = std::make_unique<EVGui::SubStoreInfo>();
        subStore->setRecord(EVGui::SubStoreInfo::kLocation, std::move(path));
        entry->addToList(EVGui::SIDBMAInfo::kSubStores, std::move(subStore));
    }
    return entry;
}

// Nests the data as request, agent list, one agent entry, sub-stores. The list holds a single
// agent, since the arguments name only one.
void buildRequest(const SetDedupCopyArgs_t& args, EVGui::ParallelDedupConfigReq& request) {
    using Req = EVGui::ParallelDedupConfigReq;
    request.setNumber(Req::kOperation, kConfigureOperation);
    request.setNumber(Req::kCopyId, args.copyId);
    request.setNumber(Req::kMode, kParallelMode);
    auto agents = std::make_unique<EVGui::MediaAgentList>();
    agents->addToList(EVGui::MediaAgentList::kMediaAgents, mediaAgentEntry(args));
    request.setRecord(Req::kMediaAgentList, std::move(agents));
    auto store = std::make_unique<EVGui::IdxSIDBStore>();
    store->setNumber(EVGui::IdxSIDBStore::kStoreKind, kStoreKind);
    request.setRecord(Req::kStore, std::move(store));
}

}  // namespace

// Returns 0 once the procedure has answered with DB_OK, and stops at the first step that fails.
// Both database objects use args->tran, and nothing here commits or rolls it back, so that stays
// with the caller.
int ArchiveManagerHX::setDedupCopy(SetDedupCopyArgs_t* args, SetDedupCopyRet_t*) {
    APP_Client client(args->tran);
    client.setWhere("id = %d", args->mediaAgentClientId);
    // Only the result code matters here, as no column of the client is used later. An id that
    // cannot be looked up ends the call before any request is built.
    int rc = getOneRow(client, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error lookup client [%d]: %s", args->mediaAgentClientId, client.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    EVGui::ParallelDedupConfigReq request;
    buildRequest(*args, request);
    // Declared ahead of configure and so destroyed after it, which keeps the pointer from c_str()
    // valid for as long as the procedure object exists. The text must not be changed in between.
    std::string text;
    if (request.serialize(text) != 0) {
        log().Debug(kTag, "Error: Failed to serialize dedupe config request for copyId [%d]", args->copyId);
        return kNotSerialised;
    }
    log().DebugLvl(kTag, kDebugDetail, "Submitting DDB configuration request [%s]", text.c_str());
    MMS2ConfigureSIDBStoreAndSubStoreInfo configure(args->tran);
    configure.setValues(text.c_str(), 0);
    int state = 0;
    // The procedure's result is fetched through the same rc as the client lookup; anything but
    // DB_OK is logged with the full request text and reported as a failure.
    rc = getNextRow(configure, &state, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error: Failed to process DDB configuration request [%s]. Error[%d : %s]", text.c_str(), rc,
                    configure.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    return 0;
}
