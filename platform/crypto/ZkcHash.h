#pragma once
// Digests: a ZkcSHA256 gives the SHA-256 of what is added; after setKey the
// object starts over as an HMAC-SHA-256 under that key. finish gives the
// digest or MAC and starts the object over (keyed as it was).
#include <cstddef>
#include <memory>
#include <string>

#include "platform/crypto/ZkcBucket.h"

struct evp_md_ctx_st;
struct evp_mac_ctx_st;

class ZkcHash {
public:
    virtual ~ZkcHash();
    ZkcHash(const ZkcHash&) = delete;
    ZkcHash& operator=(const ZkcHash&) = delete;

    void addData(const void* data, size_t size);
    void addData(const ZkcBucket& data) { addData(data.getData(), data.getSize()); }
    void addData(const std::string& data) { addData(data.data(), data.size()); }

    void setKey(const void* key, size_t size);
    void setKey(const ZkcBucket& key) { setKey(key.getData(), key.getSize()); }

    ZkcBucket finish();

protected:
    explicit ZkcHash(const char* digestName);

private:
    void restart();

    std::string m_digestName;
    evp_md_ctx_st* m_digest = nullptr;
    evp_mac_ctx_st* m_mac = nullptr;
};

class ZkcSHA256 : public ZkcHash {
public:
    ZkcSHA256() : ZkcHash("SHA256") {}
};
