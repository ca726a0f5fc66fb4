// A new data key wrapped under the RSA public key of its copy or of its
// client's company. Before it is wrapped, the owner's master key is proved
// reachable by unwrapping the owner's private key, at most once per
// validation interval, so that no key is handed out under a pair whose private
// key could not be opened again.
#include <algorithm>
#include <string>

#include "Db/Proc/archCompanyEncryptionInfo.h"
#include "Db/Proc/archCopyEncryptionInfo.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/MasterKeyPairAnswers.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"
#include "platform/settings/ZKPlatformInfo.h"

namespace {

constexpr const char* kCopyTag = "AMEncryption::getCopyRSAEncryptedKey";
constexpr const char* kCompanyTag = "AMEncryption::getCompanyRSAEncryptedKey";
using archmgr::catalog::values::kDisasterRecoveryCopy;

// Seconds since the last validation after which a wrap validates again; read at every wrap.
long long validationIntervalSeconds() {
    // An unreadable or zero setting falls back to 1440 minutes, so the interval is then 86400
    // seconds. Widening before the multiplication keeps a large setting from wrapping round.
    unsigned int minutes = 0;
    if (ZKPlatformInfo().getNumber("RuderAdurare", "ValidateCopyMasterKeysIntervalInMinutes", &minutes) == 0 ||
        minutes == 0)
        minutes = 1440;
    return static_cast<long long>(minutes) * 60;
}

// A negative encRSA means no bits have been set yet. It has to be replaced, because or-ing into -1
// would leave every bit set: -1 with bit 0x2 gives 2, while 4 with 0x2 gives 6.
void setWrapBit(int& encRSA, int bit) { encRSA = encRSA < 0 ? bit : (encRSA | bit); }

}  // namespace

// lastValidation is an age in seconds, not a point in time: with the default interval 86399 is not
// yet due and 86400 is. The skip setting is asked only once the age has been reached.
bool AMEncryption::masterKeyDueForValidation(int lastValidation) {
    return lastValidation >= validationIntervalSeconds() && !skipValidatingMasterKey();
}

// Replaces key in place with its wrapped form. The bit goes into encRSA before the encryption is
// tried, so after -1 encRSA already names a wrap that key does not carry, and the caller must use
// neither.
int AMEncryption::wrapUnderPublicKey(const char* tag, const char* owner, int ownerId, const char* publicKeyText,
                                     ZkcBucket& key, int& encRSA, int bit, long long jobId) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    setWrapBit(encRSA, bit);
    try {
        key = Zkc::encryptDataKey(key, Zkc::unWrapKey(publicKeyText));
    } catch (const ZkException& e) {
        log.write(tag, "Error: Failed to encrypt key using RSA pubKey %s [%d], Error[%s].", owner, ownerId,
                  e.getMessage().c_str());
        return -1;
    }
    return 0;
}

// A return of 0 does not by itself mean that key was wrapped: for a copy without a usable pair,
// key and encRSA come back as they were. Callers tell the two apart by the bit in encRSA.
int AMEncryption::getCopyRSAEncryptedKey(int copyId, ZkcBucket& key, int& encRSA, int jobId, DBtran* tran) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    ArchCopyEncryptionInfo proc(tran);
    proc.setValues(copyId, 0, "");
    if (int rc = getOneRow(&proc, false, -1, 0); rc != 0) {
        log.write(kCopyTag, "Error: Failed to get encrypiton info for copy [%d], ErrorCode[%d].", copyId, rc);
        return -1;
    }
    const ArchCopyEncryptionInfo_t& info = *proc.getDataPtr();
    // The row was read successfully, so o_errorCode serves here as a marker for a disaster
    // recovery copy, not as a failure.
    if (info.o_KeyProviderId < 1 || info.o_PriKeyLen < 1 || info.o_errorCode == kDisasterRecoveryCopy) return 0;
    if (masterKeyDueForValidation(info.o_LastValidation)) {
        DecryptKeyUsingMasterKeyArgs_t args = copyPriKeyArgs(info, jobId);
        args.tran = tran;
        DecryptKeyUsingMasterKeyRet_t ret;
        // Only the result code counts; the opened private key in ret is dropped. This runs before
        // the wrap, so a failure leaves key and encRSA untouched.
        if (int rc = decryptKeyUsingMasterKey(args, ret); rc != 0) {
            log.write(kCopyTag, "Error: Failed to decrypt RSA priKey for copy [%d], ErrorCode[%d].", copyId, rc);
            return -1;
        }
    }
    return wrapUnderPublicKey(kCopyTag, "for copy", copyId, info.o_RSAPubKey, key, encRSA, kEncRSACopy, jobId);
}

// Shared by the wrap above and by cachedCopyPriKey, which set tran, and where needed
// reportToCaller, themselves. The entity is the copy that owns the pair, o_KeyCopyId, which may
// differ from the copy asked for.
DecryptKeyUsingMasterKeyArgs_t AMEncryption::copyPriKeyArgs(const ArchCopyEncryptionInfo_t& row, int jobId) {
    DecryptKeyUsingMasterKeyArgs_t args;
    args.entityId = row.o_KeyCopyId;
    args.entityType = kEntityCopy;
    // Both texts are cut to their stored lengths. A negative length counts as 0 and gives an empty
    // text; cast unchecked, -1 would become a huge size and let the whole text through.
    args.masterKeyId = std::string(row.o_MasterKeyId).substr(0, static_cast<size_t>(std::max(row.o_MasterKeyLen, 0)));
    args.encryptedKey = std::string(row.o_RSAPriKey).substr(0, static_cast<size_t>(std::max(row.o_PriKeyLen, 0)));
    args.keyProviderId = row.o_KeyProviderId;
    args.encType = row.o_EncType;
    args.jobId = jobId;
    return args;
}

// Unlike a copy's row, the texts are taken whole, up to their terminator, and the entity id comes
// from the caller.
DecryptKeyUsingMasterKeyArgs_t AMEncryption::companyPriKeyArgs(const ArchCompanyEncryptionInfo_t& row, int companyId,
                                                               int jobId) {
    DecryptKeyUsingMasterKeyArgs_t args;
    args.entityId = companyId;
    args.entityType = kEntityCompany;
    args.masterKeyId = row.o_MasterKeyId;
    args.encryptedKey = row.o_RSAPriKey;
    args.keyProviderId = row.o_KeyProviderId;
    args.encType = row.o_EncType;
    args.jobId = jobId;
    return args;
}

int AMEncryption::getCompanyRSAEncryptedKey(int companyId, ZkcBucket& key, int& encRSA, long long jobId) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    ArchCompanyEncryptionInfo proc(nullptr);
    proc.setValues(companyId, 0);
    if (int rc = getOneRow(&proc, false, -1, 0); rc != 0) {
        log.write(kCompanyTag, "Error: Failed to get encrypiton info for company [%d], ErrorCode[%d].", companyId, rc);
        return -1;
    }
    const ArchCompanyEncryptionInfo_t& info = *proc.getDataPtr();
    // A company without a provider or a private key text gets its key back unwrapped, with 0 and
    // encRSA unchanged, as for a copy.
    if (info.o_KeyProviderId < 1 || info.o_RSAPriKey[0] == '\0') return 0;
    if (masterKeyDueForValidation(info.o_LastValidation)) {
        // The master key's report names the job; one too wide for its column is none.
        const int job = amhx::column32(static_cast<uint64_t>(jobId)).value_or(0);
        DecryptKeyUsingMasterKeyArgs_t args = companyPriKeyArgs(info, companyId, job);
        DecryptKeyUsingMasterKeyRet_t ret;
        if (int rc = decryptKeyUsingMasterKey(args, ret); rc != 0) {
            log.write(kCompanyTag, "Error: Failed to decrypt RSA priKey for company [%d], ErrorCode[%d].", companyId, rc);
            return -1;
        }
    }
    return wrapUnderPublicKey(kCompanyTag, "of company", companyId, info.o_RSAPubKey, key, encRSA, kEncRSACompany,
                              jobId);
}
