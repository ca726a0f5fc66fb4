#pragma once
// The records of the password-key request ("ZKA_GET_ZKPWD_V5_ENC_KEY_REQ")
// and its reply, in their wire form.
#include <cstddef>
#include <cstdint>

struct ZKA_GetZkPwdV5EncKeyReq_t {
    char* clientName = nullptr;  // the name the caller gives itself; who it is comes from the session
};
static_assert(sizeof(ZKA_GetZkPwdV5EncKeyReq_t) == 8);

struct ZKA_GetZkPwdV5EncKeyResp_t {
    int64_t status = 0;      // 0, 2, 33, 197, 0x1000000A or the password-key operation's result
    char* encKey = nullptr;  // the password-encryption key as the catalogue keeps it; null on failure
};
static_assert(sizeof(ZKA_GetZkPwdV5EncKeyResp_t) == 16 && offsetof(ZKA_GetZkPwdV5EncKeyResp_t, encKey) == 8);
