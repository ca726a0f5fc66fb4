// Body of the procedure archCompanyEncryptionInfo: the RSA key pair of a
// company as stored under a master key, with its key provider. Operation 1
// asks whether a key provider may be set on the company: 172 when one is set
// already. The catalogue keeps no versions of clients or media agents, so the
// version refusal (218) is never reported.
#include <algorithm>
#include <climits>

#include "Db/Proc/archCompanyEncryptionInfo.h"
#include "catalog/values/MasterKeyPairAnswers.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace col = zkfam::ArchCompanyEncryptionInfo_col;

using archmgr::catalog::values::kPairAlreadySet;
using archmgr::catalog::values::kSetProvider;

// The output columns from o_RSAPubKey to o_KeyProviderGUID, then the time of the last validation.
constexpr const char* kPairSql =
    "SELECT E.PubKey, E.PriKey, E.MasterKeyId, E.EncType, E.KeyProviderId, COALESCE(P.KeyProviderType, 0),"
    " COALESCE(P.GUID, ''), E.LastValidatedTime FROM ArchCompanyEncProperties E LEFT JOIN ArchEncKeyProvider P"
    " ON P.KeyProviderId = E.KeyProviderId WHERE E.CompanyId = ?";

int companyEncryptionInfoBody(ProcCall& call) {
    DBRowValues pair;
    const int rc = call.queryOne(kPairSql, {call.intInput(0)}, pair);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    DBRowValues out(zkfam::ArchCompanyEncryptionInfo_columnCount, DBValue(0LL));
    for (size_t text : {col::o_RSAPubKey, col::o_RSAPriKey, col::o_MasterKeyId, col::o_KeyProviderGUID})
        out[text] = std::string();
    if (rc == DB_OK) {
        std::copy(pair.begin(), pair.end() - 1, out.begin() + col::o_RSAPubKey);
        const long long since = zk::seams::nowSeconds() - asInt64(pair.back());
        out[col::o_LastValidation] = std::clamp(since, 0LL, static_cast<long long>(INT_MAX));
        if (call.intInput(1) == kSetProvider && asInt64(out[col::o_KeyProviderId]) > 0)
            out[col::o_ErrorCode] = static_cast<long long>(kPairAlreadySet);
    }
    call.yield(std::move(out));
    return DB_OK;
}

const ProcRegistrar registrar("archCompanyEncryptionInfo", &companyEncryptionInfoBody, {kPairSql});

}  // namespace
}  // namespace archmgr::catalog
