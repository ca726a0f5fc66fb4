// The RSA key pair of a company that has its own key management server.
// Without a caller's transaction the row is written outside any: nothing
// rolls it back. With one, it is read and written on that transaction: the
// catalogue has a single write lock, which the caller's transaction holds, so
// a write beside it would only wait out the busy time-out and fail. The
// caller's rollback then removes the row and revokes its master key.
#include "Db/Proc/archCompanyEncryptionInfo.h"
#include "Db/Tbl/ArchCompanyEncProperties.h"
#include "catalog/access/ColumnText.h"
#include "catalog/values/KeyKinds.h"
#include "catalog/values/MasterKeyPairAnswers.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/providers/MasterKeyRecords.h"
#include "keys/wraps/AMEncryption.h"
#include "service/masterkeys/RsaPairTexts.h"

namespace {

constexpr const char* kTag = "setRsaPairForCompany";
using archmgr::catalog::values::kSetProvider;
using archmgr::catalog::values::kClientsTooOld;
using archmgr::catalog::values::kBuiltInProvider;

}  // namespace

unsigned ArchiveManagerHX::setRsaPairForCompany(int companyId, int keyProviderId, DBtran* tran) {
    if (keyProviderId <= kBuiltInProvider) {
        log().Debug(kTag, "Error: Invalid or Built-in KMS [%d] is not supported at company level", keyProviderId);
        return amhx::masterkeys::kStatusBuiltInAtCompany;
    }
    ArchCompanyEncryptionInfo info(tran);
    info.setValues(companyId, kSetProvider);
    if (int rc = getOneRow(&info, false, -1, 0); rc != 0) {
        log().Debug(kTag, "Error: Failed to retrieve encryption information for companyId [%d]. ErrorCode [%d]",
                    companyId, rc);
        return amhx::kStatusFailed;
    }
    const ArchCompanyEncryptionInfo_t& row = *info.getDataPtr();
    if (row.o_ErrorCode != 0) {
        if (row.o_ErrorCode == kClientsTooOld)
            log().Debug(kTag, "Error: In order to set KMS at company level all clients in the company [%d] and "
                              "MediaAgents of plans associated should be at v11 SP12 or higher.", companyId);
        else
            log().Debug(kTag, "Error: KMS was already set on company [%d]", companyId);
        return static_cast<unsigned>(row.o_ErrorCode);
    }
    if (row.o_KeyProviderId > 0 || row.o_RSAPriKey[0] != '\0') {
        log().Debug(kTag, "Warning: KMS was already set on company [%d]", companyId);
        return 0;
    }
    AMEncryption enc(m_noSession, m_debug);
    amhx::masterkeys::RsaPairTexts texts;
    const amhx::masterkeys::PairOwner owner{"company", companyId, kEntityCompany};
    if (int rc = amhx::masterkeys::makeRsaPairTexts(enc, log(), kTag, owner, keyProviderId, tran, texts); rc != 0)
        return static_cast<unsigned>(rc);
    ArchCompanyEncProperties_t pair;
    pair.CompanyId = companyId;
    amhx::copyText(pair.PubKey, texts.publicKey);
    amhx::copyText(pair.PriKey, texts.privateKey);
    amhx::copyText(pair.MasterKeyId, texts.masterKeyId);
    pair.KeyProviderId = keyProviderId;
    pair.EncType = texts.encType;
    ArchCompanyEncProperties table(tran);
    table.setValues(&pair);
    if (int rc = table.rowInsert(true); rc != 0) {
        log().Debug(kTag, "Error: Failed to save RSA key pair in DB for company [%d] ErrorCode [%d]", companyId, rc);
        if (!tran) amhx::masterkeys::revokePairMasterKey(enc, owner, keyProviderId, texts);  // else on its rollback
        return amhx::kStatusFailed;
    }
    return 0;
}
