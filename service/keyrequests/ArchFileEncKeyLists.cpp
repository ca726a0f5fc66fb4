// The data keys of listed archive files for the client that asks (the 70 and
// 110 forms), and the 70 form for callers in the process. The request's
// opType picks the lookup; the lookups fill the reply's entries, except the
// backup key, which this file puts into entry 0.
#include <cstdlib>
#include <type_traits>

#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/datakeys/AfileEncKey.h"
#include "keys/wraps/AMEncryption.h"
#include "service/keyrequests/BackupKeyPeer.h"
#include "service/keyrequests/KeyTransfer.h"

namespace {

constexpr const char* kTag70 = "AMHX::getArchFileEncKey70";
constexpr const char* kTag110 = "AMHX:getArchFileEncKey110";
constexpr int kKeyFound = 0;
constexpr int kNoKey = 1;
constexpr int kRefused = -1;

// opType values the server routes by.
constexpr uint64_t kOpBackupKey = 1;
constexpr uint64_t kOpStoredOrNetworkOnly = 6;
constexpr uint64_t kOpStoredKeys12 = 12;
constexpr uint64_t kOpStoredKeys20 = 20;
constexpr uint64_t kFlagNetworkOnly = 2;

using PeerAccess = ArchiveManagerHX::PeerAccess;

template <int Form>
using Request = ZKA_GetAfileEncKeyListReq<Form>;
template <int Form>
using Entry = std::conditional_t<Form == 70, ZKA_AfileEncKey_t, ZKA_EncKeyAFiles_t>;
template <int Form>
using Reply = ZKA_GetAfileEncKeyListResp<Entry<Form>>;

enum class Lookup { BackupKey, NetworkOnlyKeys, StoredKeys, RestoreKeys };

// opTypes 12 and 20 send the real key of a file under a user's pass-phrase,
// where 6 sends the dummy: only trusted peers get them, others are served as 6.
uint64_t servedOpType(uint64_t opType, bool trusted) {
    if ((opType == kOpStoredKeys12 || opType == kOpStoredKeys20) && !trusted) return kOpStoredOrNetworkOnly;
    return opType;
}

Lookup lookupFor(uint64_t opType, uint64_t flags) {
    switch (opType) {
        case kOpBackupKey: return Lookup::BackupKey;
        case kOpStoredOrNetworkOnly:
            // Only the network-only bit decides; the request's other bits are not ours to read.
            return (flags & kFlagNetworkOnly) != 0 ? Lookup::NetworkOnlyKeys : Lookup::StoredKeys;
        case kOpStoredKeys12:
        case kOpStoredKeys20: return Lookup::StoredKeys;
        default: return Lookup::RestoreKeys;
    }
}

// Entry 0 of a reply that carries one key of the first listed archive file.
int fillFirstEntry(ZKA_AfileEncKey_t& entry, uint64_t archFileId, const AMEncryptionKey_t& key, char* text) {
    entry.archFileId = static_cast<int64_t>(archFileId);
    entry.encType = key.encType;
    entry.keyLen = key.keyLen;
    entry.encKey = text;
    return 0;
}

int fillFirstEntry(ZKA_EncKeyAFiles_t& entry, uint64_t archFileId, const AMEncryptionKey_t& key, char* text) {
    entry.encKeyId = 0;
    entry.encType = key.encType;
    entry.keyLen = key.keyLen;
    entry.encKey = text;
    entry.archFileIds = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t)));
    if (!entry.archFileIds) return amhx::kStatusOutOfMemory;
    entry.archFileIds[0] = archFileId;
    entry.numArchFiles = 1;
    return 0;
}

// One key list request served into reply, from the peer check to the last
// entry; nothing sent. The reply's status, or the failed lookup's result.
template <int Form>
class KeyListService {
public:
    KeyListService(ArchiveManagerHX& hx, AMEncryption& enc, Request<Form>& request, Reply<Form>& reply,
                   const char* tag)
        : m_hx(hx), m_enc(enc), m_request(request), m_reply(reply), m_tag(tag),
          m_jobId(static_cast<long long>(request.jobId)) {}

    int serve(bool inProcess) {
        const uint32_t count = m_request.archFileIds ? m_request.numArchFiles : 0;
        if (m_hx.peerActsFor(m_request.clientName) != PeerAccess::Allowed) return refuse();
        if (count == 0) return setStatus(amhx::kStatusNothingFound);
        Request<Form> served = m_request;
        served.opType = servedOpType(m_request.opType, m_hx.requestFromHostProcess());
        const Lookup lookup = lookupFor(served.opType, served.flags);
        if (lookup == Lookup::BackupKey &&
            amhx::keyrequests::peerMayHaveBackupKey(m_hx, m_jobId, m_request.archFileIds[0], m_request.quadrelId) !=
                PeerAccess::Allowed)
            return refuse();
        if (!allocateEntries(count)) {
            m_hx.log().DebugJob(m_tag, m_jobId, ":%s:%d: Out of memory", __FILE__, __LINE__);
            return setStatus(amhx::kStatusOutOfMemory);
        }
        if (lookup == Lookup::BackupKey || (inProcess && lookup == Lookup::RestoreKeys)) return serveFirstFile(lookup);
        const int rc = listLookup(lookup, served);
        if (rc != kKeyFound && rc != kNoKey) return lookupFailed(rc);
        return setStatus(0);
    }

private:
    bool allocateEntries(uint32_t count) {
        m_reply.keys = static_cast<Entry<Form>*>(std::calloc(count, sizeof(Entry<Form>)));
        if (!m_reply.keys) return false;
        m_reply.numKeys = count;
        if constexpr (Form == 70)
            for (uint32_t i = 0; i < count; ++i)
                m_reply.keys[i].archFileId = static_cast<int64_t>(m_request.archFileIds[i]);
        return true;
    }

    int listLookup(Lookup lookup, Request<Form>& served) {
        switch (lookup) {
            case Lookup::NetworkOnlyKeys: return m_enc.getNetworkOnlyEncryptionKey(&served, &m_reply);
            case Lookup::StoredKeys: return m_enc.getArchFileEncKey(&served, &m_reply);
            default: return m_enc.getRestoreEncKey(&served, &m_reply);
        }
    }

    // The backup key, or (in the process) the restore key, of the first file into entry 0.
    int serveFirstFile(Lookup lookup) {
        const uint64_t first = m_request.archFileIds[0];
        AMEncryptionKey_t dataKey;
        bool networkOnly = true;  // a backup key always goes as one
        int rc = kNoKey;
        // An id its column cannot hold names no archive file.
        if (auto ids = amhx::columns32(m_request.jobId, first, m_request.archCopyId, m_request.quadrelId)) {
            const auto [job, archFileId, archCopyId, quadrelId] = *ids;
            const ArchFileCopyKey_t key{archFileId, archCopyId, quadrelId};
            rc = lookup == Lookup::BackupKey ? m_enc.getBackupEncKey(job, key, dataKey, false)
                                             : m_enc.getRestoreEncKey(job, key, dataKey, networkOnly);
        }
        if (rc == kNoKey) return setStatus(0);
        if (rc != kKeyFound) return lookupFailed(rc);
        char* text = nullptr;
        const amhx::keyrequests::TransferFor receiver{m_tag, m_jobId, m_request.clientName};
        int status = amhx::keyrequests::transferText(m_enc, m_hx.log(), receiver, dataKey, text);
        if (status != 0) return setStatus(status);
        // The text belongs to the entry from here on, also when its file list cannot be made.
        if ((status = fillFirstEntry(m_reply.keys[0], first, dataKey, text)) != 0)
            m_hx.log().DebugJob(m_tag, m_jobId, ":%s:%d: Out of memory", __FILE__, __LINE__);
        if (status == 0 && networkOnly) m_reply.flags |= kEncKeyReplyNetworkOnly;
        return setStatus(status);
    }

    int refuse() {
        m_hx.log().DebugJob(m_tag, m_jobId, "Keys for client [%s] refused to this peer",
                            m_request.clientName ? m_request.clientName : "");
        setStatus(amhx::kStatusFailed);
        return kRefused;
    }

    int lookupFailed(int rc) {
        m_hx.log().DebugJob(m_tag, m_jobId, "Failed to retrieve archive file encryption key");
        setStatus(amhx::kStatusFailed);
        return rc;
    }

    int setStatus(int status) {
        m_reply.status = static_cast<uint64_t>(status);
        return status;
    }

    ArchiveManagerHX& m_hx;
    AMEncryption& m_enc;
    Request<Form>& m_request;
    Reply<Form>& m_reply;
    const char* m_tag;
    long long m_jobId;
};

// A list request's one reply: sent, then released with everything it points to.
template <int Form>
int sendKeyList(ArchiveManagerHX& hx, AMEncryption& enc, Request<Form>& request, const char* tag) {
    Reply<Form> reply;
    KeyListService<Form>(hx, enc, request, reply, tag).serve(false);
    hx.sendRequestReply(&reply, sizeof(reply));
    const auto status = static_cast<int>(reply.status);
    releaseEncKeyEntries(reply);
    return status;
}

}  // namespace

int ArchiveManagerHX::getArchFileEncKey(ZKA_GetAfileEncKey70Req_t* request) {
    AMEncryption enc(m_noSession, m_debug);
    return sendKeyList<70>(*this, enc, *request, kTag70);
}

int ArchiveManagerHX::getArchFileEncKey(ZKA_GetAfileEncKey110Req_t* request) {
    AMEncryption enc(m_noSession, m_debug);
    return sendKeyList<110>(*this, enc, *request, kTag110);
}

int ArchiveManagerHX::getArchFileEncKey(ZKA_GetAfileEncKey70Req_t* request, ZKA_GetAfileEncKey70Resp_t& reply) {
    AMEncryption enc(m_noSession, m_debug);
    reply = ZKA_GetAfileEncKey70Resp_t{};
    const int rc = KeyListService<70>(*this, enc, *request, reply, kTag70).serve(true);
    if (reply.status == amhx::kStatusKeyFailed) releaseEncKeyEntries(reply);
    return rc;
}
