/*
 * Runs an OpenSSL digest, or an HMAC once a key is set, over data added in pieces. Whether m_mac
 * is null decides the path that addData, finish and restart take. setKey drops data added before
 * it, since the new MAC context starts empty.
 */
#include "platform/crypto/ZkcHash.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "platform/base/ZkException.h"

ZkcHash::ZkcHash(const char* digestName) : m_digestName(digestName), m_digest(EVP_MD_CTX_new()) {
    if (!m_digest) throw std::bad_alloc();
    restart();
}

ZkcHash::~ZkcHash() {
    EVP_MD_CTX_free(m_digest);
    EVP_MAC_CTX_free(m_mac);
}

void ZkcHash::restart() {
    if (m_mac) {
        // A null key keeps the key set before.
        if (EVP_MAC_init(m_mac, nullptr, 0, nullptr) != 1) ZK_THROW("cannot restart the MAC");
        return;
    }
    if (EVP_DigestInit_ex(m_digest, EVP_get_digestbyname(m_digestName.c_str()), nullptr) != 1)
        ZK_THROW("cannot start the digest " + m_digestName);
}

void ZkcHash::addData(const void* data, size_t size) {
    bool ok = m_mac ? EVP_MAC_update(m_mac, static_cast<const unsigned char*>(data), size) == 1
                    : EVP_DigestUpdate(m_digest, data, size) == 1;
    if (!ok) ZK_THROW("cannot add data to the digest");
}

// The new context is keyed in full before it replaces m_mac, so a failure leaves the object as it
// was.
void ZkcHash::setKey(const void* key, size_t size) {
    std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> hmac(EVP_MAC_fetch(nullptr, "HMAC", nullptr), &EVP_MAC_free);
    EVP_MAC_CTX* mac = hmac ? EVP_MAC_CTX_new(hmac.get()) : nullptr;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, m_digestName.data(), 0),
        OSSL_PARAM_construct_end(),
    };
    // OpenSSL takes a null key as keeping the earlier one, so an empty key needs a real address
    // with size 0.
    static const unsigned char kNoKey = 0;
    const auto* bytes = size > 0 ? static_cast<const unsigned char*>(key) : &kNoKey;
    if (!mac || EVP_MAC_init(mac, bytes, size, params) != 1) {
        EVP_MAC_CTX_free(mac);
        ZK_THROW("cannot key the MAC");
    }
    EVP_MAC_CTX_free(m_mac);
    m_mac = mac;
}

ZkcBucket ZkcHash::finish() {
    unsigned char out[EVP_MAX_MD_SIZE];
    size_t size = 0;
    bool ok;
    if (m_mac) {
        ok = EVP_MAC_final(m_mac, out, &size, sizeof out) == 1;
    } else {
        // EVP_DigestFinal_ex reports its length as an unsigned int and EVP_MAC_final as a size_t,
        // hence the extra variable.
        unsigned int length = 0;
        ok = EVP_DigestFinal_ex(m_digest, out, &length) == 1;
        size = length;
    }
    if (!ok) ZK_THROW("cannot finish the digest");
    ZkcBucket result(out, size);
    restart();
    return result;
}
