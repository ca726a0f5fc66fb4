// The interface pairs of clients in mangled form (each interface with a
// client name and that client's daemon and event-manager ports): the pair
// between two named clients, and every active data interface pair of a client.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Db/Tbl/archPipeline.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RowVisit.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListReply.h"
#include "frame/records/Status.h"
#include "platform/clients/ArMgrDBInterface.h"
#include "platform/clients/MangleHostName.h"
#include "platform/clients/ZKClient.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "service/datapath/PipeConfigMsgs.h"
#include "service/mediaagents/MediaAgentMsgs.h"

using amhx::idValue;
using amhx::widened;

namespace {
constexpr uint64_t kStatusNoPair = 3;  // an end or the pair between them is not known
// Return value of getMangledDIPList2 when the client or its pairs cannot be read; the response's
// own status is kStatusNoPair in those cases.
constexpr int kResultUnreadable = 0x10000001;
constexpr const char* kTagPair = "AMHX::getMangledInterfacePair";
constexpr const char* kTagList = "AMHX::getMangledDIPList";
constexpr const char* kTagList2 = "AMHX::getMangledDIPList2";

using MangledPairs = std::vector<std::pair<std::string, std::string>>;

// For log texts only, where a null must not reach %s. Look-ups use named() instead, which turns
// null into an empty string, so that the word NULL is not searched for as a client.
const char* shown(const char* name) { return name ? name : "NULL"; }
std::string named(const char* name) { return name ? name : ""; }

// A client with the two ports that go into its mangled names.
struct PairEnd {
    explicit PairEnd(const std::string& name) : client(name, false) {}
    // The parameter hides the member of the same name: the client gets the id, while the member id
    // stays 0. Code that needs the member has to fill it through getClientId.
    explicit PairEnd(unsigned long id) : client(id) {}
    // Call this once the client is settled and before mangled(), which builds the host name from
    // both ports; they are 0 until then. After resolve() has switched the client, ports read
    // earlier would belong to the wrong look-up.
    void readPorts() {
        client.getZKDPort(port);
        client.getevmgrcPort(port2);
    }
    std::string mangled(const std::string& interface, const std::string& clientName) const {
        return MangleHostName(interface.c_str(), clientName.c_str(), port, port2);
    }
    ZKClient client;
    unsigned long id = 0;
    int port = 0;
    int port2 = 0;
};

// The id of a named client: by its name, else also by its network host name,
// in which case the end is from then on the client of the found id.
bool resolve(PairEnd& end, const std::string& name) {
    // getClientId returns 0 on success and writes the id into the end, so both ways of finding the
    // client leave end.id filled.
    if (end.client.getClientId(end.id) == 0) return true;
    ZKClient byHostName(name, true);
    if (byHostName.getClientId(end.id) != 0) return false;
    // Without this the end would keep the client built from the name that was not found, and the
    // later port and short name look-ups would ask about that one.
    end.client.setClientId(end.id);
    return true;
}

// Frees the array and its texts with std::free, matching the calloc and strdup in newEntries. A
// null array is accepted whatever the count, and a null text is harmless to free.
void freeEntries(DIP_MSG_t* entries, uint32_t count) {
    if (!entries) return;
    for (uint32_t i = 0; i < count; ++i) {
        std::free(entries[i].mangledSrcHostName);
        std::free(entries[i].mangledDstHostName);
    }
    std::free(entries);
}

// The entry array of a reply (malloc, texts by strdup, for the receiver to
// free); null when there is nothing to hold or it cannot be allocated.
DIP_MSG_t* newEntries(const MangledPairs& pairs) {
    // Null stands for an empty list as well as for failed allocation, so callers have to look at
    // pairs.empty() to tell the two apart.
    if (pairs.empty()) return nullptr;
    // calloc zeroes the array, so a text not yet copied is a null pointer that freeEntries can
    // pass to free.
    auto* entries = static_cast<DIP_MSG_t*>(std::calloc(pairs.size(), sizeof(DIP_MSG_t)));
    if (!entries) return nullptr;
    for (size_t i = 0; i < pairs.size(); ++i) {
        entries[i].mangledSrcHostName = strdup(pairs[i].first.c_str());
        entries[i].mangledDstHostName = strdup(pairs[i].second.c_str());
        if (!entries[i].mangledSrcHostName || !entries[i].mangledDstHostName) {
            // The count includes the entry being filled, as one of its two texts may have been
            // copied. If the copy fails at index 2, three entries are released.
            freeEntries(entries, static_cast<uint32_t>(i + 1));
            return nullptr;
        }
    }
    return entries;
}
}  // namespace

int ArchiveManagerHX::getMangledInterfacePair(ZKA_GetMangledInterfacePairReq_t* req) {
    ZKA_GetMangledInterfacePairResp_t reply;
    const auto jobId = static_cast<long long>(req->jobId);
    // Sends the reply and gives back the matching return value, so each failure path must return
    // its result at once; going on would send a second reply.
    const auto fail = [&](uint64_t status) {
        reply.status = status;
        sendRequestReply(&reply, sizeof(reply));
        return static_cast<int>(status);
    };
    const std::string srcName = named(req->srcClientName);
    const std::string dstName = named(req->dstClientName);
    PairEnd src(srcName);
    PairEnd dst(dstName);
    // Resolving comes before readPorts because it may replace the client that the ports are read
    // from.
    if (!resolve(src, srcName)) {
        log().DebugJob(kTagPair, jobId, "Error retrieving source client ID. srcClientName [%s]", srcName.c_str());
        return fail(kStatusNoPair);
    }
    src.readPorts();
    if (!resolve(dst, dstName)) {
        log().DebugJob(kTagPair, jobId, "Error retrieving destination client ID. dstClientName [%s]", dstName.c_str());
        return fail(kStatusNoPair);
    }
    dst.readPorts();
    GetPipePairByRoundRobinArgs_t lookup;
    lookup.srcClientId = src.id;
    lookup.destClientId = dst.id;
    lookup.configLookup = 1;
    GetPipePairByRoundRobinRet_t pair;
    if (getPipePairByRoundRobin(&lookup, &pair) != 0) {
        log().DebugJob(kTagPair, jobId, "Error retrieving interface pairs. srcClientName [%s] dstClientName [%s]",
                       srcName.c_str(), dstName.c_str());
        return fail(kStatusNoPair);
    }
    // The source goes by the name the request gives, the destination by the
    // platform's short name.
    std::string dstShortName;
    dst.client.getShortName(dstShortName);
    const std::string mangledSrc = src.mangled(pair.srcInterface, srcName);
    const std::string mangledDst = dst.mangled(pair.destInterface, dstShortName);
    reply.mangledSrcHostName = amhx::replyText(mangledSrc.c_str());
    reply.mangledDstHostName = amhx::replyText(mangledDst.c_str());
    // One copy may have succeeded when the other failed. Both are freed, and the pointers are
    // cleared because fail() still sends this reply and must not send freed addresses.
    if (!reply.mangledSrcHostName || !reply.mangledDstHostName) {
        log().DebugJob(kTagPair, jobId, "Out of memory");
        std::free(reply.mangledSrcHostName);
        std::free(reply.mangledDstHostName);
        reply.mangledSrcHostName = reply.mangledDstHostName = nullptr;
        return fail(amhx::kStatusOutOfMemory);
    }
    sendRequestReply(&reply, sizeof(reply));
    // The copies are needed until the send returns. The log below prints the local strings, which
    // remain valid after this.
    std::free(reply.mangledSrcHostName);
    std::free(reply.mangledDstHostName);
    if (diagnosticLogging > 0)
        log().DebugJob(kTagPair, jobId,
                       "Got mangledSrcHostName [%s] mangledDstHostName [%s] for srcClientName [%s] dstClientName [%s]",
                       mangledSrc.c_str(), mangledDst.c_str(), srcName.c_str(), dstName.c_str());
    return 0;
}

int ArchiveManagerHX::getMangledDIPList(ZKA_GetMangledDIPListReq_t* req) {
    ZKA_GetMangledDIPListResp_t reply;
    ArMgrDBInterface platform;
    MangledPairs pairs;
    uint64_t status = 0;
    const int rc = platform.getMangledDIPList(static_cast<long long>(req->jobId), req->srcClientName, pairs, status);
    reply.entries = newEntries(pairs);
    // Null entries with a non-empty list can only mean failed allocation; the count is then left
    // unset, so it does not announce entries that do not exist.
    if (!pairs.empty() && !reply.entries) {
        log().Debug(kTagList, ":%s:%d: Out of memory", "amccMessages", __LINE__);
        status = amhx::kStatusOutOfMemory;
    } else {
        reply.count = static_cast<uint32_t>(pairs.size());
    }
    reply.status = status;
    // Checked last, so a failed look-up replaces the status set above, even an out-of-memory one.
    // Any pairs already gathered still go out with the reply.
    if (rc != 0) {
        log().DebugJob(kTagList, static_cast<long long>(req->jobId),
                       "Error while retreiving DIP for srcClientName [%s]. ", shown(req->srcClientName));
        reply.status = kStatusNoPair;
    }
    sendRequestReply(&reply, sizeof(reply));
    freeEntries(reply.entries, reply.count);
    return static_cast<int>(reply.status);
}

// Fills the caller's response and sends nothing; on success the entries belong to the caller, who
// must free them. The return value and the status differ: an unknown client or a failed read
// returns kResultUnreadable, while a client without pairs returns 0, both with status
// kStatusNoPair.
int ArchiveManagerHX::getMangledDIPList2(ZKA_GetMangledDIPListReq_t* req, ZKA_GetMangledDIPListResp_t* resp) {
    *resp = ZKA_GetMangledDIPListResp_t{};
    const auto jobId = static_cast<long long>(req->jobId);
    const char* srcName = shown(req->srcClientName);
    PairEnd self(named(req->srcClientName));
    // Looks up by client name alone, without the host name fallback of resolve().
    if (self.client.getClientId(self.id) != 0) {
        log().DebugJob(kTagList2, jobId, "Error retrieving source client ID. srcClientName [%s]", srcName);
        resp->status = kStatusNoPair;
        return kResultUnreadable;
    }
    self.readPorts();
    ArchPipeline pipes(nullptr);
    pipes.setIsolationType(amhx::kIsolationNoTran);
    pipes.setWhere("(srcClientId = %lld OR destClientId = %lld) AND isActive = 1", idValue(self.id),
                   idValue(self.id));
    MangledPairs pairs;
    int state = 0;
    int rc = 0;
    // The loop stops at any code other than DB_OK, so rc has to be examined afterwards to tell the
    // end of the rows from an error.
    while ((rc = getNextRow(pipes, &state, -1, 0)) == zk::db::DB_OK) {
        const ArchPipeline_t& row = *pipes.getDataPtr();
        // A pair may be stored from the peer's side. Client ids come widened
        // with their sign, as the client look-ups give them.
        const bool selfIsSource = widened(row.srcClientId) == self.id;
        PairEnd peer(widened(selfIsSource ? row.destClientId : row.srcClientId));
        std::string peerName;
        peer.client.getShortName(peerName);
        peer.readPorts();
        // The requested client comes first whichever side stored the row. For client 5 and a row
        // with source 7 and destination 5, selfIsSource is false, the peer is 7, and the row's
        // destInterface goes into the first name and its srcInterface into the second.
        pairs.emplace_back(self.mangled(selfIsSource ? row.srcInterface : row.destInterface, named(req->srcClientName)),
                           peer.mangled(selfIsSource ? row.destInterface : row.srcInterface, peerName));
    }
    pipes.closeCursor();
    // DB_NO_DATA is the normal end. With any other code the pairs read so far are dropped instead
    // of being returned as a full list.
    if (rc != zk::db::DB_NO_DATA) {
        log().DebugJob(kTagList2, jobId, "Error retrieving interface pairs for srcClientName [%s]. %s", srcName,
                       pipes.getErrorStr(rc));
        resp->status = kStatusNoPair;
        return kResultUnreadable;
    }
    // The read itself worked, hence the return value 0; only the status reports that nothing was
    // found. Returning here also means that null entries below can only be an allocation failure.
    if (pairs.empty()) {
        log().DebugLvl(kTagList2, kDebugNotable, "No DIP was found for srcClientName [%s]. ", srcName);
        resp->status = kStatusNoPair;
        return 0;
    }
    resp->entries = newEntries(pairs);
    if (!resp->entries) {
        log().Debug(kTagList2, ":%s:%d: Out of memory", "amccMessages", __LINE__);
        resp->status = amhx::kStatusOutOfMemory;
        return amhx::kStatusOutOfMemory;
    }
    // Set only once the entries exist, so the count always matches an allocated array.
    resp->count = static_cast<uint32_t>(pairs.size());
    if (diagnosticLogging > 0)
        for (const auto& [own, peer] : pairs)
            log().DebugJob(kTagList2, jobId,
                           "Got mangledSrcHostName [%s] mangledDstHostName [%s] for srcClientName [%s]", own.c_str(),
                           peer.c_str(), srcName);
    return 0;
}
