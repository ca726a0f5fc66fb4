/*
 * Creates archive files through the catalogue's creating procedure and, for file types that carry
 * a key, makes the data key first and caches it afterwards. createArchiveFile builds one Creation
 * per request, whose run method goes through the key step, the client lookup, the flags and the
 * retried transaction in that order, each step using what earlier ones left in the shared members.
 * A step that fails for good records its status through fail, and run then returns, so the key
 * cache is touched only after a commit.
 */
#include "service/archfilecreation/ArchFileCreation.h"

#include <strings.h>

#include <string>

#include "Db/Proc/archFileCreate.h"
#include "Db/Tbl/APP_Client.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RetryRule.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/datakeys/BackupEncKeyRecords.h"
#include "keys/datakeys/StoredKeyText.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/clients/ArMgrClientAPI.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/seams/Seams.h"
#include "service/archfilecreation/CreationRules.h"

namespace amhx::archfilecreation {
namespace {

constexpr const char* kTag = "AMHX::createArchFile";
constexpr const char* kNotApplicable = "N/A";
constexpr const char* kClientDaemon = "zkd";
constexpr int kKeyMade = 0;
// Not a failure: keyStep goes on with this answer but leaves the stored text empty.
constexpr int kCopyDoesNotEncrypt = 1;
constexpr int64_t kHandOverKind = 4;

// The data key of the new file as the key step left it.
struct KeyFacts {
    // Comes from the key step and serves only the valid flag; the procedure gets the request's own
    // appTypeId instead.
    int appTypeId = 0;
    int encRSA = 0;
    int encType = 0;
    int keyLen = 0;
    // Cipher and key length in one number, as the catalogue keeps them; 0 when no stored key came
    // back.
    int encKeyType = 0;
    int encKeyId = 0;
    std::string storedText;  // "" when the catalogue keeps no key
    ZkcBucket plainKey;
};

// Everything the procedure gets, kept for the log lines.
struct CreationInputs {
    // Points into the request's fields or at an empty literal, so it can be used only as long as
    // the request's name exists.
    const char* name;
    int flags;
    int afcFlags;
    int backupLevel;
    uint64_t cTime;
};

// Carries one request through all its steps. The request and its fields are held by reference and
// must outlive the object, and isValid is changed in the caller's record. The steps that return
// bool give false only after fail has filled m_result, which run then returns as it stands.
class Creation {
public:
    Creation(ArchiveManagerHX& hx, const ArchFileCreationRequest& request)
        : m_hx(hx), m_request(request), m_f(*request.fields), m_encryption(hx.inProcess() ? 1 : 0, &hx.log()) {}

    ArchFileCreationResult run();

private:
    bool keyStep();
    bool readClient(int& status, int& releaseId);
    int attempt(DBtran& tran, int retryCount);
    void useCatalogueKeyType();
    void rememberKey();
    void handOverKey();
    // The two values can differ: a key text that cannot be made gives status 39 with result -1,
    // and spent retries give status 39 with the last database code.
    void fail(int status, int result) {
        m_result.status = status;
        m_result.result = result;
    }
    void logCreationError(const char* errorText);
    const char* name() const { return m_f.name ? m_f.name : ""; }

    ArchiveManagerHX& m_hx;
    const ArchFileCreationRequest& m_request;
    ArchiveFileCreationFields_t& m_f;
    AMEncryption m_encryption;
    ArchFileCreationResult m_result;
    KeyFacts m_key;
    CreationInputs m_inputs{};
    int m_clientStatus = 0;
    bool m_keyed = false;  // the file type carries a key
};

ArchFileCreationResult Creation::run() {
    // A file type without a key skips keyStep altogether, so its isValid reaches the procedure as
    // it was sent.
    m_keyed = !isNoKeyFileType(m_f.fileType);
    if (m_keyed && !keyStep()) return m_result;
    m_inputs.backupLevel = mappedBackupLevel(m_f.backupLevel, m_f.fileType);
    int releaseId = 0;
    // Has to come before creationFlags, which takes the client's status and release, and before
    // the key-type test, which looks at a bit of that status.
    if (!readClient(m_clientStatus, releaseId)) return m_result;
    const CreationFlags flags = creationFlags(
        {m_f.flags, m_f.copyFlags, m_f.appTypeId, m_clientStatus, releaseId, m_request.version110});
    m_inputs.flags = flags.archFile;
    m_inputs.afcFlags = flags.archFileCopy;
    m_inputs.name = name();
    // From here on even a failed creation returns headFilled true and a cTime; a failure in the
    // key step or the client lookup leaves it false.
    m_result.headFilled = true;
    // Settled before the retries, so each attempt sends the same time.
    m_inputs.cTime = m_request.cTime ? m_request.cTime : static_cast<uint64_t>(zk::seams::nowSeconds());
    m_result.cTime = m_inputs.cTime;
    // The stored text is tested because encKeyType is filled only along with it; otherwise the
    // conversion would work on 0 and overwrite the cipher the key step gave.
    if (m_keyed && (m_clientStatus & kClientKeysInCatalog) && !m_key.storedText.empty()) useCatalogueKeyType();

    DBtran tran;
    // One DBtran serves all attempts, each starting and ending its own transaction on it. An
    // attempt that ends for good returns 0 and reports through m_result, so rc matters only when
    // the retries run out.
    const int rc = runWithRetries(lockTimeoutRule([] { return amhx::getArchiveDBMaxRetryTimes(); }),
                                  [&](int retryCount) { return attempt(tran, retryCount); });
    // The id alone does not prove success: a failed commit leaves an archFileId in the result
    // beside a non-zero status.
    if (m_result.status != 0 || m_result.archFileId == 0) {
        if (m_result.status == 0) {  // the retries are spent
            fail(kStatusCreationFailed, rc);
            logCreationError(zk::db::resultText(rc));
        }
        return m_result;
    }
    if (m_keyed) {
        rememberKey();
        // Only the client daemon hands a key over, its process name being compared without regard
        // to case. When the catalogue keeps the key, the cache entry made by rememberKey is
        // enough.
        if (m_key.storedText.empty() && strcasecmp(EvDebug::getProcessName(), kClientDaemon) == 0) handOverKey();
    }
    return m_result;
}

// The new file's data key, unless the request says it carries none; the valid flag with it.
bool Creation::keyStep() {
    // With kRequestNoKey set, m_key keeps its zeros and empty values, so the procedure gets no key
    // text and the valid flag is worked out with appTypeId 0.
    if ((m_f.flags & kRequestNoKey) == 0) {
        CreateBackupEncKeyArgs_t args;
        args.appId = static_cast<int32_t>(m_f.appId);
        args.archCopyId = static_cast<int32_t>(m_f.archCopyId);
        args.jobId = m_f.jobId;
        CreateBackupEncKeyRet_t ret;
        const int rc = m_encryption.createBackupEncKey(&args, &ret);
        // The refusal keeps its own code, 55, in both fields, so a caller can tell it from the
        // general failure, 39.
        if (rc == kStatusKeyRefused) {
            fail(kStatusKeyRefused, rc);
            return false;
        }
        if (rc != kKeyMade && rc != kCopyDoesNotEncrypt) {
            fail(kStatusCreationFailed, rc);
            return false;
        }
        m_key.appTypeId = ret.appTypeId;
        m_key.encRSA = ret.encRSA;
        m_key.encType = ret.encType;
        m_key.keyLen = ret.keyLen;
        m_key.encKeyId = ret.encKeyId;
        m_key.plainKey = ret.key;
        if (rc == kKeyMade && !ret.storedKey.empty()) {
            AMEncryption::EncTypeAndKeyLenToEncKeyType(ret.encType, ret.keyLen, m_key.encKeyType);
            if (!creationKeyText(m_hx, kTag, m_f.jobId, ret.storedKey, m_key.storedText)) {
                fail(kStatusCreationFailed, -1);
                return false;
            }
        } else {
            // Without a stored key the id is cleared as well, so the procedure and the cached key
            // both get encKeyId 0 and not the id of a key whose text is absent.
            m_key.encKeyId = 0;
        }
    }
    // One bit of the mask is enough to force the flag to 0, whatever was sent. This step also runs
    // when the request asked for no key.
    if (m_f.flags & kRequestInvalidMasks) m_f.isValid = 0;
    else m_f.isValid = validFlagFor(m_f.isValid, m_key.appTypeId);
    return true;
}

// Finds the client through the application's row, not through the request's clientId, and reads it
// outside the creating transaction. Any code but DB_OK ends in kStatusNoClient, so the database's
// own error text is found only in the log.
bool Creation::readClient(int& status, int& releaseId) {
    APP_Client client(nullptr);
    readOutsideTran(client, nullptr);
    client.setWhere("id = (SELECT clientId FROM APP_Application WHERE id = %lld)", idValue(m_f.appId));
    const int rc = getOneRow(&client, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        m_hx.log().DebugJob(kTag, m_f.jobId, "Error getting client ReleaseId for appId [%lu]: %s",
                            static_cast<unsigned long>(m_f.appId), client.getErrorStr(rc));
        fail(kStatusNoClient, kStatusNoClient);
        return false;
    }
    status = client.getDataPtr()->status;
    releaseId = client.getDataPtr()->releaseId;
    return true;
}

// One run of the creating procedure in a fresh transaction: the procedure's
// code for the retry rule, or 0 once the attempt has ended for good (the
// result then says how).
int Creation::attempt(DBtran& tran, int retryCount) {
    // A failed start is final: 0 makes the retry rule stop, and m_result says that the creation
    // failed.
    if (int rc = tran.startTran(); rc != 0) {
        m_hx.log().DebugJob(kTag, m_f.jobId, "Error starting transaction for job [%lld]: %s",
                            static_cast<long long>(m_f.jobId), tran.getErrorStr(rc));
        fail(kStatusCreationFailed, kStatusCreationFailed);
        return 0;
    }
    ArchFileCreate proc(&tran);
    // The values are matched by position and nearly all are ints, so two swapped ones would still
    // compile and reach the procedure wrongly. The order is the same as in allocateAfileId, which
    // sends 0 for appTypeId, instanceId, rcId and extraValue; a change to the procedure's inputs
    // touches both calls.
    proc.setValues(m_inputs.name, static_cast<int>(m_f.head.quadrelId), static_cast<int>(m_f.head.archGroupId),
                   kNotApplicable, m_inputs.flags, static_cast<int>(m_f.appId), static_cast<int>(m_f.fileType),
                   static_cast<int>(m_inputs.cTime), static_cast<int>(m_f.jobId), m_inputs.backupLevel,
                   static_cast<int>(m_f.isValid), m_key.encRSA, m_key.encKeyType, m_key.storedText.c_str(),
                   static_cast<int>(m_f.archCopyId), m_inputs.afcFlags, static_cast<int>(m_f.clientId),
                   static_cast<int>(m_f.appTypeId), static_cast<int>(m_f.instanceId),
                   static_cast<int>(m_request.rcId), static_cast<int>(m_request.extraValue), m_key.encKeyId);
    const int rc = getOneRow(&proc, false, -1, 0);
    // Nothing is recorded in m_result here, which lets run recognise spent retries by a status and
    // an id that are both 0. The rollback ends this transaction before the next attempt starts
    // another.
    if (zk::db::isRetryable(rc)) {
        m_hx.log().DebugJob(kTag, m_f.jobId,
                            "A lock request timeout when creating a new archive file for job [%lld]. retryCount [%d]",
                            static_cast<long long>(m_f.jobId), retryCount);
        tran.rollbackTran();
        return rc;
    }
    const ArchFileCreate_t& row = *proc.getDataPtr();
    // An id of 0 is a failure even when the call itself succeeded.
    if (rc != 0 || row.o_archFileId == 0) {
        tran.rollbackTran();
        fail(kStatusCreationFailed, kStatusCreationFailed);
        logCreationError(rc != 0 ? proc.getErrorStr(rc) : "no archive file id");
        return 0;
    }
    // Filled before the commit, so after a failed commit the result holds an id, a time and sizes
    // together with status 39; a caller has to look at the status first. The procedure's time
    // replaces the one that was sent.
    m_result.archFileId = static_cast<uint64_t>(static_cast<int64_t>(row.o_archFileId));
    m_result.cTime = static_cast<uint64_t>(static_cast<int64_t>(row.o_cTime));
    m_result.physicalSize = static_cast<uint64_t>(row.o_currPhysicalSize);
    m_result.logicalSize = static_cast<uint64_t>(row.o_currLogicalSize);
    // A commit error is not given back to the retry rule, so even a lock time-out at this point
    // ends the creation.
    if (int commit = tran.commitTran(); commit != 0) {
        if (m_request.version110)
            m_hx.log().DebugJob(kTag, m_f.jobId, "Error committing transaction : [%d, %s]", commit,
                                tran.getErrorStr(commit));
        else
            m_hx.log().DebugJob(kTag, m_f.jobId, "Error committing transaction for job [%lld]: [%d, %s]",
                                static_cast<long long>(m_f.jobId), commit, tran.getErrorStr(commit));
        fail(kStatusCreationFailed, kStatusCreationFailed);
        return 0;
    }
    // Both formats take the same arguments in the same order and differ only in the label bkpLvl
    // or bkLvl, so an argument added for one has to be added to the other.
    m_hx.log().DebugJob(kTag, m_f.jobId,
                        m_request.version110
                            ? "Created AF[%d] name[%s] AG[%lu] flags[%d] appId[%lu] fileType[%lu] cTime[%lu] jobId[%lld] "
                              "bkpLvl[%d] isValid[%lu] encRSA[%d] encKeyType[%d] encKeyId[%d] Copy[%lu] AFC_flags[%d] "
                              "clientId[%lu] appTypeId[%lu] instanceId[%lu]"
                            : "Created AF[%d] name[%s] AG[%lu] flags[%d] appId[%lu] fileType[%lu] cTime[%lu] jobId[%lld] "
                              "bkLvl[%d] isValid[%lu] encRSA[%d] encKeyType[%d] encKeyId[%d] Copy[%lu] AFC_flags[%d] "
                              "clientId[%lu] appTypeId[%lu] instanceId[%lu]",
                        row.o_archFileId, m_inputs.name, static_cast<unsigned long>(m_f.head.archGroupId),
                        m_inputs.flags, static_cast<unsigned long>(m_f.appId),
                        static_cast<unsigned long>(m_f.fileType), static_cast<unsigned long>(m_result.cTime),
                        static_cast<long long>(m_f.jobId), m_inputs.backupLevel,
                        static_cast<unsigned long>(m_f.isValid), m_key.encRSA, m_key.encKeyType, m_key.encKeyId,
                        static_cast<unsigned long>(m_f.archCopyId), m_inputs.afcFlags,
                        static_cast<unsigned long>(m_f.clientId), static_cast<unsigned long>(m_f.appTypeId),
                        static_cast<unsigned long>(m_f.instanceId));
    return 0;
}

// The catalogue keeps the key step's key as it was given, wrapped for its
// owners: the plain key in hand is that key, and only its cipher is read back
// from the key type the catalogue keeps. Opening the stored key again would
// fail for a client whose private key needs its user's pass-phrase, which no
// backup has.
void Creation::useCatalogueKeyType() {
    // The reverse of the conversion in keyStep; it overwrites the cipher and length that
    // rememberKey and handOverKey pass on afterwards.
    AMEncryption::EncKeyTypeToEncTypeAndKeyLen(m_key.encKeyType, m_key.encType, m_key.keyLen);
}

void Creation::rememberKey() {
    // Plain key bytes are missing when the request asked for no key or the key step returned none;
    // an entry without them would be of no use.
    if (m_key.plainKey.empty()) return;
    // Narrowing the file id loses nothing here, since attempt widened it from the procedure's int.
    ArchFileCopyKey_t cacheKey{static_cast<int32_t>(m_result.archFileId), static_cast<int32_t>(m_f.archCopyId),
                               static_cast<int32_t>(m_f.head.quadrelId)};
    AMEncryptionKey_t value;
    value.encType = m_key.encType;
    value.keyLen = m_key.keyLen;
    value.encKeyId = m_key.encKeyId;
    value.key = m_key.plainKey;
    m_encryption.rememberBackupEncKey(cacheKey, value);
}

// The client daemon's cache and the media-management process's must both know
// a key that the catalogue does not keep.
void Creation::handOverKey() {
    m_hx.log().DebugJob(kTag, m_f.jobId, "Performing Key exchange request with RuderAdurare.");
    ExchangeKeyInfoArgs_t args;
    // Taken from keyQuadrelId, whereas rememberKey files the key under head.quadrelId.
    args.quadrelId = m_f.keyQuadrelId;
    args.jobId = m_f.jobId;
    args.field3 = kHandOverKind;
    args.operation = kExchangeRememberBackupKey;
    args.archFileId = static_cast<int64_t>(m_result.archFileId);
    args.archCopyId = static_cast<int64_t>(m_f.archCopyId);
    args.encType = m_key.encType;
    args.keyLen = m_key.keyLen;
    ExchangeKeyInfoRet_t ret;
    // Starts at -1 so that a ZkException from the wrapping or the call is logged in the same way
    // as an error code.
    int rc = -1;
    try {
        args.encKey = Zkc::wrapKeyToHex(m_key.plainKey, false);
        rc = ArMgrClientAPI().exchangeKeyInfo(args, ret);
    } catch (const ZkException&) {
    }
    // Only logged: the file is already committed, so a failed hand-over leaves m_result a success.
    if (rc != 0) m_hx.log().DebugJob(kTag, m_f.jobId, "Unable to exchange key info with RuderAdurare.");
}

// Prints the time that was sent, not one from the procedure. It may be called only after run has
// filled m_inputs, since the name is null until then.
void Creation::logCreationError(const char* errorText) {
    m_hx.log().DebugJob(
        kTag, m_f.jobId,
        "Error creating a new archive file with name[%s] archGroupId[%lu] flags[%d] appId[%lu] fileType[%lu] "
        "cTime[%lu] jobId[%lld] backupLevel[%d] isValid[%lu] encRSA[%d] encKeyType[%d] encKeyId[%d] "
        "archCopyId[%lu] AFC_flags[%d] clientId[%lu] appTypeId[%lu] instanceId[%lu]: %s",
        m_inputs.name, static_cast<unsigned long>(m_f.head.archGroupId), m_inputs.flags,
        static_cast<unsigned long>(m_f.appId), static_cast<unsigned long>(m_f.fileType),
        static_cast<unsigned long>(m_inputs.cTime), static_cast<long long>(m_f.jobId), m_inputs.backupLevel,
        static_cast<unsigned long>(m_f.isValid), m_key.encRSA, m_key.encKeyType, m_key.encKeyId,
        static_cast<unsigned long>(m_f.archCopyId), m_inputs.afcFlags, static_cast<unsigned long>(m_f.clientId),
        static_cast<unsigned long>(m_f.appTypeId), static_cast<unsigned long>(m_f.instanceId), errorText);
}

}  // namespace

// allocateAfileId and Creation::keyStep both call this before starting a transaction, so a text
// over the limit leaves nothing to roll back.
bool creationKeyText(ArchiveManagerHX& hx, const char* tag, int64_t jobId, const ZkcBucket& key, std::string& text) {
    KeyLog log(static_cast<int>(jobId), 0, &hx.log());
    return storedKeyText(log, tag, key, text, kCreationKeyTextMax);
}

// The Creation ends with this call; the result is returned by value and holds no reference to the
// request.
ArchFileCreationResult createArchiveFile(ArchiveManagerHX& hx, const ArchFileCreationRequest& request) {
    return Creation(hx, request).run();
}

}  // namespace amhx::archfilecreation
