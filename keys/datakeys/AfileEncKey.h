#pragma once
// The records of the data-key list requests ("ZKA_GET_AFILE_ENC_KEY_70_REQ"
// and "ZKA_GET_AFILE_ENC_KEY_110_REQ") and their replies. The network layer
// encodes them by message code, so the widths and offsets are the wire form.
// Texts and arrays of a reply are malloc'ed and freed with the reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Both list requests carry one layout; the form number keeps the two types apart.
template <int Form>
struct ZKA_GetAfileEncKeyListReq {
    uint64_t jobId = 0;
    uint64_t opType = 0;  // 1 the backup key; 6 network-only or stored keys (by flags); 12, 20 stored keys
    uint64_t archCopyId = 0;
    uint64_t flags = 0;  // 2: with opType 6, network-only keys
    uint64_t quadrelId = 0;
    uint32_t numArchFiles = 0;
    uint64_t* archFileIds = nullptr;
    char* clientName = nullptr;  // the client whose network password protects the keys
};
using ZKA_GetAfileEncKey70Req_t = ZKA_GetAfileEncKeyListReq<70>;
using ZKA_GetAfileEncKey110Req_t = ZKA_GetAfileEncKeyListReq<110>;
static_assert(sizeof(ZKA_GetAfileEncKey70Req_t) == 64 && offsetof(ZKA_GetAfileEncKey70Req_t, archFileIds) == 48 &&
              offsetof(ZKA_GetAfileEncKey70Req_t, clientName) == 56);

// One archive file's key, entry of the 70 reply.
struct ZKA_AfileEncKey_t {
    int64_t archFileId = 0;  // a 32-bit id widened with its sign
    int64_t encType = 0;
    int64_t keyLen = 0;      // bits
    char* encKey = nullptr;  // the key in transfer form; null for none
};
static_assert(sizeof(ZKA_AfileEncKey_t) == 32 && offsetof(ZKA_AfileEncKey_t, encKey) == 24);

// One key with the archive files that use it, entry of the 110 reply.
struct ZKA_EncKeyAFiles_t {
    uint64_t encKeyId = 0;  // shared key id; 0 not shared
    int64_t encType = 0;
    int64_t keyLen = 0;     // bits
    char* encKey = nullptr;  // the key in transfer form
    uint32_t numArchFiles = 0;
    uint64_t* archFileIds = nullptr;
};
static_assert(sizeof(ZKA_EncKeyAFiles_t) == 48 && offsetof(ZKA_EncKeyAFiles_t, archFileIds) == 40);

// flags bit 0: a network-only key is among the keys (or a backup key was sent).
constexpr uint64_t kEncKeyReplyNetworkOnly = 0x1;

// The list replies: entries of ZKA_AfileEncKey_t (70) or ZKA_EncKeyAFiles_t (110).
template <class Entry>
struct ZKA_GetAfileEncKeyListResp {
    uint32_t numKeys = 0;
    Entry* keys = nullptr;
    uint64_t flags = 0;
    uint64_t status = 0;
};
using ZKA_GetAfileEncKey70Resp_t = ZKA_GetAfileEncKeyListResp<ZKA_AfileEncKey_t>;
using ZKA_GetAfileEncKey110Resp_t = ZKA_GetAfileEncKeyListResp<ZKA_EncKeyAFiles_t>;
static_assert(sizeof(ZKA_GetAfileEncKey70Resp_t) == 32 && offsetof(ZKA_GetAfileEncKey70Resp_t, keys) == 8 &&
              offsetof(ZKA_GetAfileEncKey70Resp_t, status) == 24);

// Frees an entry's key text (and the 110 entry's archive file list) and zeroes the entry.
void clearEncKeyEntry(ZKA_AfileEncKey_t& entry);
void clearEncKeyEntry(ZKA_EncKeyAFiles_t& entry);

// Frees a reply's entries with their texts and lists; numKeys becomes 0.
template <class Entry>
void releaseEncKeyEntries(ZKA_GetAfileEncKeyListResp<Entry>& reply) {
    for (uint32_t i = 0; reply.keys && i < reply.numKeys; ++i) clearEncKeyEntry(reply.keys[i]);
    std::free(reply.keys);
    reply.keys = nullptr;
    reply.numKeys = 0;
}
