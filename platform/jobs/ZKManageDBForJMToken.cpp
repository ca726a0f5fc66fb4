// Job tokens: a job's processes prove with its token that they write for it.
#include <openssl/crypto.h>

#include <cstring>

#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcHash.h"
#include "platform/db/DBCatalog.h"
#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/ZKManageDBForJM.h"

namespace {

// The digest of the token the job manager issued to each job.
const zk::db::PlatformTables kTables(R"(
CREATE TABLE IF NOT EXISTS JMJobToken (
    jobId INTEGER NOT NULL,
    quadrelId INTEGER NOT NULL,
    tokenDigest VARCHAR(64) NOT NULL,
    PRIMARY KEY (jobId, quadrelId)
);
)");

// SHA-256 gives 32 bytes, so the hex text has 64 characters, the width of tokenDigest. The length
// comes from strlen, so token must not be null and its terminating zero is not hashed.
std::string digestOf(const char* token) {
    ZkcSHA256 hash;
    hash.addData(token, std::strlen(token));
    return Zkc::bin2hex(hash.finish());
}

}  // namespace

bool ZKManageDBForJM::isTokenValid(unsigned long long jobId, const char* token, std::string& errorText,
                                   int quadrelId) {
    zk::db::DBRowValues row;
    std::string error;
    const int rc = zk::db::queryOneRow(nullptr, "SELECT tokenDigest FROM JMJobToken WHERE jobId = ? AND quadrelId = ?",
                                       {static_cast<long long>(jobId), quadrelId}, row, &error);
    // Kept apart from the error case below so that the caller can tell a job without a token from
    // a database failure. On success errorText is left as it was.
    if (rc == zk::db::DB_NO_DATA) {
        errorText = "no token was issued for the job";
        return false;
    }
    if (rc != zk::db::DB_OK) {
        errorText = "the job's token could not be read: " + error;
        return false;
    }
    const std::string expected = zk::db::asText(row[0]);
    const std::string given = digestOf(token ? token : "");
    // The sizes are compared first because CRYPTO_memcmp reads given.size() bytes from both texts.
    // Its running time does not depend on where they differ, so timing does not show how much of a
    // digest matched.
    if (expected.size() != given.size() || CRYPTO_memcmp(expected.data(), given.data(), given.size()) != 0) {
        errorText = "the token does not match the job's";
        return false;
    }
    return true;
}
