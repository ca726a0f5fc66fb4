// Zkc::rsaPublicKey: a public key given by its parts, as key services hand them out.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/x509.h>

#include <memory>

#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"

// Takes both parts as big-endian unsigned bytes, so 01 00 01 is the exponent 65537 and leading
// zeros do not matter. The result is the DER form that generateRSAPair writes and encryptDataKey
// reads.
ZkcBucket Zkc::rsaPublicKey(const ZkcBucket& modulus, const ZkcBucket& exponent) {
    using Bn = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
    Bn n(BN_bin2bn(modulus.getData(), static_cast<int>(modulus.getSize()), nullptr), &BN_free);
    Bn e(BN_bin2bn(exponent.getData(), static_cast<int>(exponent.getSize()), nullptr), &BN_free);
    // An empty part converts to zero and is refused here too.
    if (!n || !e || BN_is_zero(n.get()) || BN_is_zero(e.get())) ZK_THROW("not an RSA public key");
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(), &OSSL_PARAM_BLD_free);
    // The modulus and exponent are enough for a public key. The builder only points at them, so
    // they must outlive the conversion below.
    if (!build || OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1)
        ZK_THROW("cannot build an RSA public key");
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(build.get()),
                                                                   &OSSL_PARAM_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr),
                                                                    &EVP_PKEY_CTX_free);
    EVP_PKEY* raw = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        ZK_THROW("cannot build an RSA public key");
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(raw, &EVP_PKEY_free);
    // Without an output pointer this only measures the encoding, so that the bucket gets its exact
    // size.
    const int size = i2d_PUBKEY(key.get(), nullptr);
    if (size <= 0) ZK_THROW("cannot encode an RSA public key");
    ZkcBucket der(static_cast<size_t>(size));
    // i2d_PUBKEY moves the pointer it is given past the bytes written, hence a separate variable.
    unsigned char* out = der.getData();
    i2d_PUBKEY(key.get(), &out);
    return der;
}
