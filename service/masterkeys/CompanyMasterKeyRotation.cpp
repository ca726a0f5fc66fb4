// A company's private key moved to a new master key, at its provider or at
// another outside one; as for a copy, the revoke-list row comes before the
// key row's update.
#include <string>

#include "Db/Proc/archCompanyEncryptionInfo.h"
#include "Db/Tbl/ArchCompanyEncProperties.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/KeyKinds.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/providers/MasterKeyRecords.h"
#include "keys/wraps/AMEncryption.h"
#include "service/masterkeys/MasterKeyMove.h"
#include "service/masterkeys/MoveFailure.h"
#include "service/masterkeys/RsaPairTexts.h"
#include "service/masterkeys/TranInUse.h"

namespace {

constexpr const char* kTag = "rotateMasterKeyForCompany";
// Mode for the procedure when the row is only looked up; setRsaPairForCompany passes kSetProvider
// instead.
constexpr int kRead = 0;
using archmgr::catalog::values::kBuiltInProvider;

}  // namespace

int ArchiveManagerHX::rotateMasterKeyForCompany(int companyId, int newKeyProviderId, DBtran* tran,
                                                const MasterKeyProps_t* props) {
    // Just the built-in id is refused here. Another value of zero or below goes on and later
    // selects the company's current provider.
    if (newKeyProviderId == kBuiltInProvider) {
        log().Debug(kTag, "Error: Built-in KMS [%d] is not supported at company level", newKeyProviderId);
        return amhx::masterkeys::kStatusBuiltInAtCompany;
    }
    ArchCompanyEncryptionInfo info(tran);
    amhx::readOutsideTran(info, tran);
    info.setValues(companyId, kRead);
    if (int rc = getOneRow(&info, false, -1, 0); rc != 0) {
        log().Debug(kTag, "Error: Failed to retrieve encryption information for companyId [%d]. ErrorCode [%d]",
                    companyId, rc);
        return amhx::kStatusFailed;
    }
    const ArchCompanyEncryptionInfo_t& row = *info.getDataPtr();
    // Checked ahead of the key, so that a company without a provider gets its own status and not
    // the general failure.
    if (row.o_KeyProviderId == 0) {
        log().Debug(kTag, "Error: Key management server is not set on this companyId [%d] so rotating key is not "
                          "possible.", companyId);
        return amhx::masterkeys::kStatusNoKeyProvider;
    }
    if (row.o_RSAPriKey[0] == '\0') {
        log().Debug(kTag, "Error: RSA private key is missing in Database for companyId [%d].", companyId);
        return amhx::kStatusFailed;
    }
    log().Debug(kTag, "Decrypting priKey using current master key for companyId [%d] ...", companyId);
    amhx::masterkeys::MoveRequest request;
    request.current = {companyId, kEntityCompany, row.o_RSAPriKey, row.o_MasterKeyId, row.o_EncType,
                       row.o_KeyProviderId, false};
    // With provider 5 stored, a request for 7 moves the key to 7; a value of zero or below that
    // passed the first check keeps 5, and only the master key changes.
    request.newKeyProviderId = newKeyProviderId > 0 ? newKeyProviderId : row.o_KeyProviderId;
    // The move compares its results with these widths and stops with kTooLong before the row is
    // touched.
    request.keyWidth = amhx::masterkeys::kPrivateKeyWidth;
    request.masterKeyIdWidth = amhx::masterkeys::kMasterKeyIdWidth;
    request.props = props;
    request.tran = tran;
    AMEncryption enc(m_noSession, m_debug);
    const amhx::masterkeys::MoveResult moved = amhx::masterkeys::moveToNewMasterKey(enc, request);
    // The company's row has not been written yet and no transaction of our own is open, so there
    // is nothing to roll back here.
    if (moved.code != 0) return amhx::masterkeys::moveFailure(log(), kTag, "company", companyId, moved);

    // Started after the move, so without a caller's transaction the revoke-list row is not part of
    // this one: a rollback below leaves that row, which still names the new master key.
    amhx::masterkeys::TranInUse inUse(tran);
    if (int rc = inUse.start(log(), kTag)) return rc;
    ArchCompanyEncProperties keys(inUse.get());
    keys.setWhere("CompanyId = %d", companyId);
    // The four columns change in one statement because the wrapped key can only be opened with the
    // master key id, provider and encryption type that belong to it. PubKey is left alone, as the
    // pair itself stays the same.
    if (int rc = keys.rowUpdate("PriKey = '%s', MasterKeyId = '%s', KeyProviderId = %d, EncType = %d",
                                moved.moved.encryptedKey.c_str(), moved.moved.masterKeyId.c_str(),
                                moved.moved.keyProviderId, moved.moved.encType);
        rc != 0) {
        inUse.rollback();
        log().Debug(kTag, "Error: Failed to set RSA priKey in DB for companyId [%d] ErrorCode [%d].", companyId, rc);
        return amhx::kStatusFailed;
    }
    // A failed commit returns its own status, and the success line is then not written.
    if (int rc = inUse.commit(log(), kTag)) return rc;
    log().Debug(kTag, "Successfully encrypted priKey using a new master key for companyId [%d].", companyId);
    return 0;
}
