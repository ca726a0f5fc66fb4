// RSA key pairs and data keys under a public key (forms in Zkc.h).
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>
#include <vector>

#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"

namespace {

constexpr unsigned char kPrivateForm = 1;
constexpr size_t kCrcBytes = 4;

using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
using Bn = std::unique_ptr<BIGNUM, decltype(&BN_clear_free)>;
using BnCtx = std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)>;

Bn newBn() { return Bn(BN_new(), &BN_clear_free); }

// Starting from null makes OpenSSL allocate the number; the caller then owns it, and it is wiped
// when freed.
Bn bnParam(const EVP_PKEY* key, const char* name) {
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &bn) != 1) ZK_THROW(std::string("the key has no ") + name);
    return Bn(bn, &BN_clear_free);
}

// Writes a two-byte big-endian length and then the bytes of the number: 65537 becomes 00 03 01 00
// 01.
void appendNumber(std::vector<unsigned char>& out, const BIGNUM* bn) {
    const int size = BN_num_bytes(bn);
    if (size > 0xFFFF) ZK_THROW("key number too long");
    out.push_back(static_cast<unsigned char>(size >> 8));
    out.push_back(static_cast<unsigned char>(size & 0xFF));
    const size_t at = out.size();
    out.resize(at + size);
    BN_bn2bin(bn, out.data() + at);
}

// Reads what appendNumber wrote and moves in past it, so successive calls give successive numbers.
// The two length bytes, and then the number, are checked against end before they are read, and a
// number of no bytes is refused.
Bn readNumber(const unsigned char*& in, const unsigned char* end) {
    if (end - in < 2) ZK_THROW("not a private key");
    const size_t size = size_t{in[0]} << 8 | in[1];
    in += 2;
    if (size == 0 || static_cast<size_t>(end - in) < size) ZK_THROW("not a private key");
    Bn bn(BN_bin2bn(in, static_cast<int>(size), nullptr), &BN_clear_free);
    if (!bn) throw std::bad_alloc();
    in += size;
    return bn;
}

// The compact private key: e, p and q, zero-padded to a multiple of 8.
ZkcBucket compactPrivateKey(const EVP_PKEY* key) {
    std::vector<unsigned char> out{kPrivateForm};
    appendNumber(out, bnParam(key, OSSL_PKEY_PARAM_RSA_E).get());
    appendNumber(out, bnParam(key, OSSL_PKEY_PARAM_RSA_FACTOR1).get());
    appendNumber(out, bnParam(key, OSSL_PKEY_PARAM_RSA_FACTOR2).get());
    // For a 2048-bit key with e = 65537: 1 + 5 + 130 + 130 = 266 bytes, padded to 272. The reader
    // goes by the length prefixes and ignores the padding.
    out.resize((out.size() + 7) / 8 * 8, 0);
    ZkcBucket bucket(out.data(), out.size());
    OPENSSL_cleanse(out.data(), out.size());
    return bucket;
}

// The whole key from e, p and q: n = pq, d = e^-1 mod (p-1)(q-1), and the CRT numbers.
Pkey privateKeyFromCompact(const ZkcBucket& compact) {
    const unsigned char* in = compact.getData();
    const unsigned char* end = in + compact.getSize();
    // The size test comes first, as an empty bucket has no byte to read.
    if (compact.getSize() == 0 || *in++ != kPrivateForm) ZK_THROW("not a private key");
    // The initialisers run from left to right, and their order must match the one in
    // compactPrivateKey.
    Bn e = readNumber(in, end), p = readNumber(in, end), q = readNumber(in, end);
    BnCtx ctx(BN_CTX_new(), &BN_CTX_free);
    Bn n = newBn(), d = newBn(), p1 = newBn(), q1 = newBn(), phi = newBn(), dp = newBn(), dq = newBn(),
       qinv = newBn();
    // Each step needs results of earlier ones, and the chain stops at the first failure, such as
    // an e with no inverse modulo phi. With p = 11, q = 3 and e = 7: n = 33, phi = 20, d = 3, dp =
    // 3, dq = 1 and qinv = 4.
    bool ok = ctx && n && d && p1 && q1 && phi && dp && dq && qinv && BN_mul(n.get(), p.get(), q.get(), ctx.get()) &&
              BN_sub(p1.get(), p.get(), BN_value_one()) && BN_sub(q1.get(), q.get(), BN_value_one()) &&
              BN_mul(phi.get(), p1.get(), q1.get(), ctx.get()) &&
              BN_mod_inverse(d.get(), e.get(), phi.get(), ctx.get()) &&
              BN_mod(dp.get(), d.get(), p1.get(), ctx.get()) && BN_mod(dq.get(), d.get(), q1.get(), ctx.get()) &&
              BN_mod_inverse(qinv.get(), q.get(), p.get(), ctx.get());
    if (!ok) ZK_THROW("not a private key");

    // The builder keeps pointers to the numbers, so they must live until OSSL_PARAM_BLD_to_param
    // has copied them.
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(), &OSSL_PARAM_BLD_free);
    ok = build && OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) &&
         OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) &&
         OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_D, d.get()) &&
         OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, p.get()) &&
         OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, q.get()) &&
         OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get()) &&
         OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get()) &&
         OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qinv.get());
    if (!ok) ZK_THROW("cannot build the private key");
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(build.get()),
                                                                   &OSSL_PARAM_free);
    PkeyCtx from(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    if (!params || !from || EVP_PKEY_fromdata_init(from.get()) != 1 ||
        EVP_PKEY_fromdata(from.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1)
        ZK_THROW("cannot build the private key");
    return Pkey(key, &EVP_PKEY_free);
}

Pkey publicKeyFromDer(const ZkcBucket& der) {
    const unsigned char* in = der.getData();
    EVP_PKEY* key = in ? d2i_PUBKEY(nullptr, &in, static_cast<long>(der.getSize())) : nullptr;
    // d2i_PUBKEY moves in past what it parsed, so in must now stand exactly at the end of the
    // bucket; bytes after the key are refused.
    if (!key || in != der.getData() + der.getSize() || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        ZK_THROW("not an RSA public key");
    }
    return Pkey(key, &EVP_PKEY_free);
}

// Both directions set the padding here, since data encrypted under one padding does not open under
// another.
PkeyCtx cipherContext(EVP_PKEY* key, bool encrypting) {
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), &EVP_PKEY_CTX_free);
    bool ok = ctx && (encrypting ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get())) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) == 1;
    if (!ok) ZK_THROW("cannot set up the RSA cipher");
    return ctx;
}

}  // namespace

// The two outputs are assigned last, so an exception before that leaves the caller's buckets as
// they were.
void Zkc::generateRSAPair(int bits, ZkcBucket& publicKey, ZkcBucket& privateKey) {
    // This also stops negative values, which the cast below would turn into huge ones.
    if (bits < 1024) ZK_THROW("an RSA key has at least 1024 bits");
    Pkey key(EVP_RSA_gen(static_cast<unsigned int>(bits)), &EVP_PKEY_free);
    if (!key) ZK_THROW("RSA key generation failed");
    unsigned char* der = nullptr;
    // With der null, i2d_PUBKEY allocates the buffer, which must go back through OPENSSL_free.
    const int size = i2d_PUBKEY(key.get(), &der);
    if (size <= 0) ZK_THROW("cannot write the public key");
    ZkcBucket pub(der, static_cast<size_t>(size));
    OPENSSL_free(der);
    ZkcBucket priv = compactPrivateKey(key.get());
    publicKey = pub;
    privateKey = priv;
}

// Encrypts the key followed by its crc32 value. PKCS #1 v1.5 padding takes at least 11 bytes, so a
// 2048-bit public key carries at most 256 - 11 - 4 = 241 key bytes.
ZkcBucket Zkc::encryptDataKey(const ZkcBucket& key, const ZkcBucket& publicKey) {
    Pkey pub = publicKeyFromDer(publicKey);
    ZkcBucket plain(key.getSize() + kCrcBytes);
    unsigned char* p = plain.getData();
    for (size_t i = 0; i < key.getSize(); ++i) p[i] = key.getData()[i];
    const uint32_t crc = crc32(key.getData(), key.getSize());
    // Highest byte first, as decryptDataKey reads it: 0x12345678 is stored as 12 34 56 78.
    for (size_t i = 0; i < kCrcBytes; ++i) p[key.getSize() + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    PkeyCtx ctx = cipherContext(pub.get(), true);
    // The call without an output buffer asks for the size to allocate; the second one does the
    // encrypting.
    size_t size = 0;
    if (EVP_PKEY_encrypt(ctx.get(), nullptr, &size, plain.getData(), plain.getSize()) != 1)
        ZK_THROW("the key is too long for the public key");
    ZkcBucket out(size);
    if (EVP_PKEY_encrypt(ctx.get(), out.getData(), &size, plain.getData(), plain.getSize()) != 1)
        ZK_THROW("public-key encryption failed");
    return ZkcBucket(out.getData(), size);
}

ZkcBucket Zkc::decryptDataKey(const ZkcBucket& encrypted, const ZkcBucket& privateKey) {
    Pkey priv = privateKeyFromCompact(privateKey);
    PkeyCtx ctx = cipherContext(priv.get(), false);
    size_t size = 0;
    if (EVP_PKEY_decrypt(ctx.get(), nullptr, &size, encrypted.getData(), encrypted.getSize()) != 1)
        ZK_THROW("the key does not open under the private key");
    // size is an upper bound at first; the second call sets it to the real length. At least 4
    // bytes are needed, or the subtraction below would wrap around.
    ZkcBucket plain(size);
    if (EVP_PKEY_decrypt(ctx.get(), plain.getData(), &size, encrypted.getData(), encrypted.getSize()) != 1 ||
        size < kCrcBytes)
        ZK_THROW("the key does not open under the private key");
    const size_t keySize = size - kCrcBytes;
    const unsigned char* p = plain.getData();
    // Each byte is widened to 32 bits first, since 0x80 or more shifted left by 24 would not fit
    // an int.
    const uint32_t stored = uint32_t{p[keySize]} << 24 | uint32_t{p[keySize + 1]} << 16 |
                            uint32_t{p[keySize + 2]} << 8 | uint32_t{p[keySize + 3]};
    // Under a wrong key the result can by chance look well padded; comparing the CRC tells such
    // bytes from a real key.
    if (stored != crc32(p, keySize)) ZK_THROW("the key does not open under the private key");
    return ZkcBucket(p, keySize);
}
