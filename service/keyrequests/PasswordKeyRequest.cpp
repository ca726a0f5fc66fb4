// The deployment's password-encryption key for a client: the central server's
// own client, or a client with one of the packages that use it installed.
// Who asks is the session's authenticated peer; the name in the request is
// only logged.
#include <cstdlib>
#include <cstring>
#include <string>

#include "Db/Tbl/simInstalledPackages.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/base/COxString.h"
#include "platform/clients/ZKClient.h"
#include "platform/db/DBResult.h"
#include "platform/net/ZkSessionSend.h"
#include "service/keyrequests/PasswordKeyMsgs.h"

namespace {

constexpr const char* kTag = "getZkPwdV5EncKey";
constexpr int kStatusNotEntitled = 197;
constexpr unsigned long kCentralServerClient = 2;
// The packages whose clients use the password-encryption key.
constexpr int kPasswordPackageA = 23;
constexpr int kPasswordPackageB = 252;
// The database layer's fetch arguments of the package read.
constexpr int kFetchTimeout = 30;
constexpr int kFetchFlags = 3;

// 0 when the client has one of the packages installed; else the first
// fetch's result (100: neither).
int passwordPackageInstalled(unsigned long clientId) {
    SimInstalledPackages packages(nullptr);
    packages.setIsolationType(amhx::kIsolationNoTran);
    packages.setWhere("ClientId = %lld AND simPackageID IN (%d, %d)", static_cast<long long>(clientId),
                      kPasswordPackageA, kPasswordPackageB);
    int state = 0;
    return getNextRow(packages, &state, kFetchTimeout, kFetchFlags);
}

}  // namespace

int ArchiveManagerHX::getZkPwdV5EncKey(ZKA_GetZkPwdV5EncKeyReq_t* request) {
    const char* named = request->clientName ? request->clientName : "";
    log().Error(kTag, "Got request from [%s]", named);
    ZKA_GetZkPwdV5EncKeyResp_t reply;
    reply.status = passwordKeyForPeer(named, reply.encKey);
    const int sent = sendRequestReply(&reply, sizeof(reply));
    if (sent != 1) log().Error(kTag, ":%s:%d Error: Failed send response. ErrorCode [%d]", __FILE__, __LINE__, sent);
    std::free(reply.encKey);
    return static_cast<int>(reply.status);
}

int ArchiveManagerHX::passwordKeyForPeer(const char* callerName, char*& keyCopy) {
    if (!*callerName) {
        log().Error(kTag, ":%s:%d Error: Caller client name is missing", __FILE__, __LINE__);
        return amhx::kStatusNoHostName;
    }
    COxString peer;
    if (!m_session || m_session->getRemoteClientInfo(peer) != 1) peer = "";
    unsigned long clientId = 0;
    int rc = ZKClient(std::string(peer.c_str())).getClientId(clientId);
    if (rc != 0 || clientId == 0) {
        log().Error(kTag, ":%s:%d Error: Failed to lookup Hubrix DB for client [%s]. Error [%d:%s]", __FILE__,
                    __LINE__, peer.c_str(), rc, zk::db::resultText(rc));
        return amhx::kStatusFailed;
    }
    if (clientId != kCentralServerClient && (rc = passwordPackageInstalled(clientId)) != 0) {
        log().Error(kTag, ":%s:%d Error: Client [%s] doesn't has required pacakges. ErrorCode [%d]", __FILE__,
                    __LINE__, peer.c_str(), rc);
        return kStatusNotEntitled;
    }
    std::string keyText;
    if ((rc = getZkPwdV5EncKey(keyText, nullptr)) != 0) {
        log().Error(kTag, ":%s:%d Error: Failed get ZKPassword V5 encryption key. ErrorCode [%d]", __FILE__, __LINE__,
                    rc);
        return rc;
    }
    keyCopy = static_cast<char*>(std::malloc(keyText.size() + 1));
    if (!keyCopy) {
        log().Error(kTag, ":%s:%d Error: Failed to allocate memory", __FILE__, __LINE__);
        return amhx::kStatusOutOfMemory;
    }
    std::memcpy(keyCopy, keyText.c_str(), keyText.size() + 1);
    return 0;
}
