/*
 * Supplies the steps at both edges of a pipeline answer: whether the peer may ask for a restore at
 * all, the interface pair with the names and ports of both ends, and the opening of the restore's
 * private key. The functions share no state; each takes the manager for look-ups and logging and
 * reports through its return value, with the pipe's details going into PipelineEnds. The
 * permission check has to come before anything is handed out, because the other functions do not
 * repeat it. The key step first recovers the pass-phrase, then may pass it to another process, and
 * last unlocks the key locally.
 */
#include "service/datapath/PipelineEnds.h"

#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "frame/records/Status.h"
#include "keys/datakeys/HostProcess.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/clients/ArMgrClientAPI.h"
#include "platform/clients/ZKClient.h"
#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcBucket.h"
#include "platform/log/EvEvent.h"
#include "service/mediaagents/MediaAgentMsgs.h"

namespace amhx::datapath {

namespace {

// The short name, then both ports (a port that cannot be read stays 0).
bool readEnd(ZKClient& client, std::string& shortName, uint64_t& zkdPort, uint64_t& evmgrcPort) {
    // The short name is required and the ports are not: without the name nothing else is read and
    // the end counts as failed, while an unreadable port still gives true.
    if (client.getShortName(shortName, nullptr) != 0) return false;
    int port = 0;
    if (client.getZKDPort(port, nullptr) == 0) zkdPort = static_cast<uint64_t>(port);
    // Cleared so that the first port cannot be carried over into the second.
    port = 0;
    if (client.getevmgrcPort(port, nullptr) == 0) evmgrcPort = static_cast<uint64_t>(port);
    return true;
}

// Gives an empty string for a missing pass-phrase, an unavailable network password and a failed
// decryption alike. The caller cannot tell these cases apart and tries the unlock with an empty
// pass-phrase in each of them.
std::string decryptPassPhrase(ArchiveManagerHX& hx, const char* tag, AMEncryption& enc,
                              const RestoreKeyUnlock& unlock) {
    if (!unlock.wrappedPassPhrase || !*unlock.wrappedPassPhrase) return {};
    std::string password;
    if (enc.getClientNetPassword(unlock.clientName.c_str(), password, true) != 0) return {};
    try {
        // Two layers come off in order: the wrapping first, then the encryption under the client's
        // network password. Either may throw, which is why both sit inside the try.
        const ZkcBucket clear = Zkc::netDecrypt(Zkc::unWrapKey(unlock.wrappedPassPhrase), password);
        // Built from pointer and size, since the decrypted bytes need not end in a null.
        return {reinterpret_cast<const char*>(clear.getData()), clear.getSize()};
    } catch (const ZkException& e) {
        hx.log().DebugJob(tag, unlock.jobId, "Failed to decrypt pass-phrase: %s", e.what());
        return {};
    }
}

// A failed exchange is only logged. The local unlock that follows does not depend on it.
void handOverKey(ArchiveManagerHX& hx, const char* tag, const RestoreKeyUnlock& unlock,
                 const std::string& passPhrase) {
    hx.log().DebugJob(tag, unlock.jobId,
                      "PipelineInfo request received in zkd. Key exchange request with RuderAdurare.");
    ExchangeKeyInfoArgs_t args;
    args.quadrelId = static_cast<int32_t>(unlock.quadrelId);
    args.jobId = unlock.jobId;
    args.field3 = 5;
    args.clientId = unlock.clientId;
    args.synthFullMode = static_cast<int64_t>(unlock.synthFullMode);
    args.passPhrase = passPhrase;
    args.operation = kExchangeUnlockPrivateKey;
    ExchangeKeyInfoRet_t ret;
    if (ArMgrClientAPI().exchangeKeyInfo(args, ret) != 0)
        hx.log().DebugJob(tag, unlock.jobId, "Unable to exchange key info with RuderAdurare.");
}

}  // namespace

int connectPipelineEnds(ArchiveManagerHX& hx, const char* tag, long long jobId, ZKClient& src,
                        unsigned long srcClientId, ZKClient& dest, unsigned long destClientId, PipelineEnds& ends) {
    GetPipePairByRoundRobinArgs_t args;
    args.srcClientId = srcClientId;
    args.destClientId = destClientId;
    args.jobId = static_cast<uint64_t>(jobId);  // whole: a job too wide for its column takes no pair
    GetPipePairByRoundRobinRet_t pair;
    if (hx.getPipePairByRoundRobin(&args, &pair) != 0) {
        hx.log().DebugJob(tag, jobId, "Error retrieving DataPipe interface pairs");
        return amhx::kStatusNoPairs;
    }
    // Stored before the names are read, so ends may be partly filled when 20 is returned; callers
    // should use it only after 0.
    ends.srcInterface = pair.srcInterface;
    ends.destInterface = pair.destInterface;
    if (!readEnd(src, ends.srcClientName, ends.srcZkdPort, ends.srcEvmgrCPort)) {
        hx.log().DebugJob(tag, jobId, "Error retrieving Pipeline Source Client Short Name");
        return amhx::kStatusNoPairs;
    }
    if (!readEnd(dest, ends.destClientName, ends.destZkdPort, ends.destEvmgrCPort)) {
        hx.log().DebugJob(tag, jobId, "Error retrieving Pipeline Destination Client Short Name");
        return amhx::kStatusNoPairs;
    }
    return 0;
}

bool peerMayRestoreTo(ArchiveManagerHX& hx, const char* tag, long long jobId, const char* clientName) {
    const char* named = clientName ? clientName : "";
    // Only an explicit Allowed passes, and any other answer refuses. A null name is checked as an
    // empty one.
    if (hx.peerActsFor(named) == ArchiveManagerHX::PeerAccess::Allowed) return true;
    hx.log().DebugJob(tag, jobId, "Refused the restore pipeline to client [%s]: the requesting peer does not act for it",
                      named);
    return false;
}

int unlockRestoreKey(ArchiveManagerHX& hx, const char* tag, const RestoreKeyUnlock& unlock) {
    AMEncryption enc(hx.inProcess() ? 1 : 0, &hx.log());
    const std::string passPhrase = decryptPassPhrase(hx, tag, enc, unlock);
    if (unlock.handOverInClientDaemon && amhx::keys::inClientDaemon()) handOverKey(hx, tag, unlock, passPhrase);
    // A job too wide for its column holds no restore keys: its key stays locked.
    const auto job = amhx::column32(static_cast<uint64_t>(unlock.jobId));
    // The test of job must come first: it keeps an absent value from being dereferenced and sends
    // a job that does not fit straight to the failure path below.
    if (job && enc.unlockPriKey(*job, unlock.clientId, passPhrase.c_str(), unlock.synthFullMode != 0) == 0) return 0;
    hx.log().DebugJob(tag, unlock.jobId, "Error in unlockPriKey() for jobId [%ld] clientId [%d]",
                      static_cast<long>(unlock.jobId), unlock.clientId);
    EvEvent event;
    event.MajorEvent(amhx::kEventRequestFailed, unlock.jobId, 0);
    return amhx::kStatusFailed;
}

}  // namespace amhx::datapath
