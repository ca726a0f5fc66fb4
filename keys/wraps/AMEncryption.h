#pragma once
// The object through which the archive manager handles the data keys of
// archive files. A caller makes one on its stack for one request; all lasting
// state lives in the process-wide key caches (KeyCaches.h).
//
// Lines go to the caller's per-request log, or, with useLocalDebug set (a
// service object without a session), to a log made for the call. Keys and
// pass-phrases are never logged.
#include <cstddef>
#include <string>
#include <vector>

#include "keys/datakeys/AfileEncKey.h"
#include "keys/wraps/EncryptionKeyRecords.h"
#include "platform/base/ArchBaseError.h"

class DBtran;
struct ArchCompanyEncryptionInfo_t;
struct ArchCopyEncryptionInfo_t;
struct ArchFileEncKeyCursor_t;
struct ArchFileEncryptionInfo_t;
struct CreateBackupEncKeyArgs_t;
struct CreateBackupEncKeyRet_t;
class EvDebug;
class ZkcBucket;

namespace App {
struct GetEncKeysReq;
struct GetEncKeysResp;
}  // namespace App

// Who asks for a key listing. Plain key bytes, and the keys under a client's
// RSA key whose restores need the user's pass-phrase, go only to code of this
// process (which answers for the restore context it acts in), never to a
// request that arrived from outside. A handler serving a session passes
// InProcess only where requestFromHostProcess() holds (the server's own host
// process, as the connection proves it).
enum class KeyListCaller { InProcess, RemoteRequest };

class AMEncryption : public ArchBaseError {
public:
    AMEncryption(int useLocalDebug, EvDebug* debug);
    AMEncryption() : AMEncryption(1, nullptr) {}

    // The central management server's host name; throws ZkException when it is not set.
    std::string getHXName();
    // Media-management settings, read once per object (a missing row or a failed read counts as 0).
    bool isClientBasedEncryptionEnabled();
    bool skipValidatingMasterKey();
    // Platform settings of "RuderAdurare", read once per process; 0 or less gives the default.
    static int getCopyPriKeyRefreshIntervalMins();  // "MasterKeyCacheRefreshIntervalInMins", 1440
    static int getCopyPriKeyRetryIntervalMins();    // "MasterKeyLookupRetryIntervalInMins", 30

    // Key-type codes (1 to 11) against cipher type and key bits: 0, or 1 when nothing fits.
    static int EncKeyTypeToEncTypeAndKeyLen(int code, int& encType, int& keyLen);
    static int EncTypeAndKeyLenToEncKeyType(int encType, int keyLen, int& code);
    // By the case-sensitive name ("AES_256"); no match leaves the outputs untouched.
    static int EncKeyTypeStrToEncTypeAndKeyLen(const std::string& name, int& encType, int& keyLen);

    // A key between its stored form (key-wrapped hex) and its transfer form
    // (the same over encryption under a client's network password). out
    // receives the text with its ending zero when it fits outSize bytes: 0;
    // else, and on any crypto failure, -1 with out untouched.
    static int DbKeyToEncryptedKey(const char* password, const char* storedText, char* out, size_t outSize);
    static int EncryptedKeyToDbKey(const char* password, const char* transferText, char* out, size_t outSize);

    // The network password of a client, by id or by client or host name
    // (the boolean is not read): 0, or -1 when the client cannot be resolved,
    // is ambiguous or has no readable password. The password may be empty.
    int getClientNetPassword(int clientId, std::string& password);
    int getClientNetPassword(const char* clientName, std::string& password, bool);

    // The client and subclient of an application or of an archive file: 0, or the database result.
    int appToSubclientId(int appId, int& clientId, int& subclientId);
    int archFileToSubclientId(int quadrelId, int archFileId, int& clientId, int& subclientId);

    // Backup keys of archive files being written.
    void rememberBackupEncKey(const ArchFileCopyKey_t& key, const AMEncryptionKey_t& value);
    // Copy 0 forgets every copy's key of the archive file in its deployment.
    void forgetBackupEncKey(const ArchFileCopyKey_t& key);
    // 0 with out set, or 1 (out untouched). Unless exactOnly, a key of the
    // same archive file and deployment under another copy will do (the lowest copy id).
    int getBackupEncKey(int jobId, const ArchFileCopyKey_t& key, AMEncryptionKey_t& out, bool exactOnly);

    // Restore pass-phrases by restore task, and what a restore job unlocked.
    void rememberRestorePassPhrase(unsigned long taskId, const char* passPhrase);
    // Drops the job's restore keys and the pass-phrase of its task (task 0:
    // the job's restore task from the job manager; job 0 drops only the task's).
    void forgetRestoreEncKeys(int jobId, unsigned long long taskId);
    // Sweep of finished jobs, run by the host: drops their restore keys and
    // pass-phrases, marks them processed in the job history and hands the
    // list to the client daemon.
    void forgetEncKeys();

    // The data key of a new archive file copy of the subclient on the copy
    // (BackupEncKeyRecords.h): 0 with the plain key and its stored form (wrapped
    // as ret.encRSA says; empty for a network-only subclient), or the client's
    // shared key on the copy when sharing is on; 1 no key (encryption off); 55
    // a dedup copy for a client whose keys need the user's pass-phrase; 153 the
    // shared key could not be opened; -1 any other failure (ret partly filled).
    int createBackupEncKey(CreateBackupEncKeyArgs_t* args, CreateBackupEncKeyRet_t* ret);
    // A data key for an archive file copy that a chunk handler writes:
    // storedText (storedTextSize bytes, or null) receives its stored text, under
    // the copy's public key when archCopyId names a copy with a pair, or the
    // shared key's for the copy and archive file when sharing is on; encRSA and
    // encKeyId say which. 0, or -1 with storedText untouched (cipher type 0, 7
    // or above 8, a wrap or save that failed, a text that would not fit).
    int getScrambledEncKey(int encType, int keyLen, char* storedText, size_t storedTextSize, int archCopyId,
                           int& encRSA, int jobId, int archFileId, int& encKeyId);

    // The stored keys of the listed archive files on the request's copy, read
    // in batches of 20 and filled into the reply's entries (numArchFiles of
    // them, allocated by the caller) in transfer form under the network
    // password of the request's client; the 110 form also names the archive
    // files that share a key. A key that only the user's pass-phrase may open
    // goes as the dummy key to opType 6. 0; 2 (reply status 2) no network
    // password; -1 a key that does not open or a batch the catalogue does not
    // answer in full; or the database's result. Entries filled before a
    // failure stay for the caller to release.
    int getArchFileEncKey(ZKA_GetAfileEncKey70Req_t* request, ZKA_GetAfileEncKey70Resp_t* reply);
    int getArchFileEncKey(ZKA_GetAfileEncKey110Req_t* request, ZKA_GetAfileEncKey110Resp_t* reply);
    // The key that protects only the transfer of an archive file copy stored
    // without a key: the one this process handed out before, the dummy key
    // for a copy whose key needs the user's pass-phrase, else a new random key
    // of the copy's cipher (empty, and not kept, for a copy without
    // encryption). 0, or -1.
    int getNetworkOnlyEncryptionKey(int jobId, const ArchFileCopyKey_t& key, AMEncryptionKey_t& out);
    // The same for each listed archive file, into the reply's entries: 0; 2 no
    // network password; 35 a key that could not be put in transfer form and
    // 0x1000000A an allocation that failed (both with the entries released);
    // -1 a key that could not be had.
    int getNetworkOnlyEncryptionKey(ZKA_GetAfileEncKey70Req_t* request, ZKA_GetAfileEncKey70Resp_t* reply);
    int getNetworkOnlyEncryptionKey(ZKA_GetAfileEncKey110Req_t* request, ZKA_GetAfileEncKey110Resp_t* reply);

    // A client's encryption mode for a subclient: 0 (client encryption off),
    // else the subclient's mode. 0, or -1 when a property cannot be read.
    int getSubclientEncryptionFlag(int clientId, int subclientId, int& flag);

    // Unlocks the client's RSA private key for a restore or copy job by the
    // client's restore-access mode and keeps it with the job's restore keys:
    // 0 (also when the client has no key pair, or the key needs a pass-phrase
    // that was not given or did not open it), or -1. A pass-phrase remembered
    // for the job's restore task wins over passPhrase. synthFullMode opens the
    // synthetic-full form of the key, for a job the job manager records as a
    // synthetic full only.
    int unlockPriKey(int jobId, int clientId, const char* passPhrase, bool synthFullMode);
    // The client's protected private key for the disaster-recovery tool, by
    // its DR-tool access mode: 0 (priKey empty when nothing is handed out), or -1.
    int getPrivateKeyForDrTool(int clientId, int subclientId, ZkcBucket& priKey, bool& userPassPhrase);
    // Unlocks a copy's RSA private key under its master key (args filled for
    // the copy) into the process-wide copy cache, unless the cached entry
    // stands: a key unlocked within the refresh interval, or a failure
    // recent enough to be replayed (within the retry interval, or the refresh
    // interval for a master key last validated longer ago than that,
    // lastValidation seconds). 0, or -1 (a failure is recorded in the entry).
    int unlockCopyPriKey(int copyId, int jobId, int lastValidation, DecryptKeyUsingMasterKeyArgs_t& args);
    // Unlocks a company's RSA private key under its master key for the job:
    // 0 (also when the company has no key pair), or -1.
    int unlockCompanyPriKey(int jobId, int companyId);

    // The plain data key of an archive file copy for a restore, copy or
    // verification job: the job's restore key, else the catalogue's stored
    // key opened with the private keys its encRSA names, else, for a file
    // written under network encryption only, a key made for the job (asked of
    // the media-management process when this is the client daemon "zkd";
    // networkOnly set). 0 key found; 1 the archive file has no key or is not
    // found; -1 failure (with the operator event and the job's pending
    // cause); or the database result. A key found is kept with the job's
    // restore keys, except one the client daemon was handed.
    int getRestoreEncKey(int jobId, const ArchFileCopyKey_t& key, AMEncryptionKey_t& out, bool& networkOnly);
    // The restore keys of the listed archive files in transfer form under the
    // network password of the request's client, one entry per archive file
    // (the 110 reply lists with a shared key all archive files that use it).
    // A reply without entries gets an array of numArchFiles; an existing one
    // must hold that many. The result of the last archive file handled, or 2
    // (no password), 35 (transfer form failed), 0x1000000A (out of memory),
    // a database result; those failures also set the reply's status, and an
    // array this call allocated is released on any failure.
    int getRestoreEncKey(ZKA_GetAfileEncKey70Req_t* request, ZKA_GetAfileEncKey70Resp_t* reply);
    int getRestoreEncKey(ZKA_GetAfileEncKey110Req_t* request, ZKA_GetAfileEncKey110Resp_t* reply);
    // One archive file's restore key into entry 0 of a 110 reply, with the
    // archive files that share it: as the single form, or as the list forms'
    // failures.
    int getRestoreEncKey(int jobId, const ArchFileCopyKey_t& key, AMEncryptionKey_t& out, bool& networkOnly,
                         char* clientName, ZKA_GetAfileEncKey110Resp_t* reply);

    // Keeps a key re-wrapped for a dedup store (its own text, or the shared
    // key encKeyId) and makes it the archive file copy's key, in one
    // transaction: 0, or 2 (nothing written; also for a key text longer than
    // its column).
    int saveUnlockedEncKeyInDB(int archFileId, int quadrelId, int archCopyId, int SIDBStoreId, int encKeyType,
                               const char* encKey, int encRSA, int encKeyId);

    // The shared key store: one key per deployment and copy together with a
    // client (archive file 0) or an archive file (client 0). A key type of 0
    // is first set from encType and keyLen. All give false on a failure (logged).
    // Look-up: encKeyId 0 when there is no entry; else encRSA, key and encKeyId are the entry's.
    bool getEncKeyByClientAndCopy(long jobId, int quadrelId, int archCopyId, int clientId, int archFileId, int encType,
                                  int keyLen, int& encKeyType, int& encRSA, ZkcBucket& key, int& encKeyId,
                                  DBtran* tran);
    // Keeps the first key of an identity: with encKeyId above 0 nothing is done;
    // else the identity's entry, when it has one, replaces key and encRSA, or
    // the caller's (non-empty) key becomes the entry. encKeyId is the entry's.
    // Without tran it commits in a transaction of its own.
    bool saveEncKeyByClientAndCopy(long jobId, int quadrelId, int archCopyId, int clientId, int archFileId,
                                   int encType, int keyLen, int& encKeyType, int& encRSA, ZkcBucket& key,
                                   int& encKeyId, DBtran* tran);
    // Stores a new form (encRSA, type, key) of the identity's entry, making it
    // when there is none; encKeyId becomes the entry's id.
    bool updateEncKeyByClientAndCopy(long jobId, int quadrelId, int archCopyId, int clientId, int archFileId,
                                     int lastInput, int encType, int keyLen, int& encKeyType, int& encRSA,
                                     ZkcBucket& key, int& encKeyId, DBtran* tran);

    // A secret of an owner (entity type and id) wrapped under a new master key
    // of the provider: 0 with wrappedKey, encType and masterKeyId set
    // (masterKeyId brings the key folder of a built-in provider with
    // keyInFile); 169, or the provider's code, with the three untouched. The
    // provider and the owner's rows are read on tran (none: outside any).
    int encryptKeyUsingMasterKey(int entityId, int entityType, int keyProviderId, const ZkcBucket& key,
                                 std::string& wrappedKey, int& encType, std::string& masterKeyId, bool keyInFile,
                                 DBtran* tran);
    // The secret back: 0 with ret.key set, and the owner's last validation time
    // moved on; else 192, or the provider's code, after the failure report
    // (into ret.messages with reportToCaller, else an operator event).
    int decryptKeyUsingMasterKey(const DecryptKeyUsingMasterKeyArgs_t& args, DecryptKeyUsingMasterKeyRet_t& ret);

    // A new data key wrapped under the public key of the copy or of the
    // company, once the owner's master key proved reachable (at most once per
    // "ValidateCopyMasterKeysIntervalInMinutes"): 0 with key wrapped and the
    // wrap's bit set in encRSA (a negative encRSA becomes the bit), or 0 with
    // both untouched when the owner has no key pair under a master key; -1 on
    // a failure, after which neither is to be used.
    // tran: the caller's transaction, on which the copy's key information is
    // read and its validation stamped (a transaction holding the catalogue's
    // write lock would otherwise wait for itself); null for none.
    int getCopyRSAEncryptedKey(int copyId, ZkcBucket& key, int& encRSA, int jobId, DBtran* tran = nullptr);
    int getCompanyRSAEncryptedKey(int companyId, ZkcBucket& key, int& encRSA, long long jobId);

    // A stored data key freed of its RSA wrap: 0 with key set, or -1. The
    // copy's private key comes from the process-wide cache (unlocked under
    // its master key when due); the client's and the company's from the
    // job's restore keys. A client or company id of 0 is looked up by the
    // archive file.
    int getCopyRSADecryptedKey(int copyId, ZkcBucket wrapped, ZkcBucket& key, long long jobId, int encRSA,
                               DBtran* tran = nullptr);
    int getClientRSADecryptedKey(int clientId, int archFileId, int quadrelId, int copyId, ZkcBucket wrapped,
                                 ZkcBucket& key, long long jobId);
    int getCompanyRSADecryptedKey(int companyId, int archFileId, int quadrelId, int copyId, ZkcBucket wrapped,
                                  ZkcBucket& key, long long jobId);
    // The unwrap that encRSA names (company, then copy, then client): 0, or 153.
    int getRSADecryptedKey(long long jobId, int quadrelId, int copyId, int clientId, int companyId, int archFileId,
                           int encRSA, ZkcBucket wrapped, ZkcBucket& key);

    // Wraps the data key of a secondary copy's archive file copy again for
    // its own copy (destCopyId) when it is still wrapped for the source copy
    // or the client, and stores it in a transaction of its own: the archive
    // file copy, the shared key store (keys shared by client) and the copy's
    // dedup store key (SIDBStoreId above 0) get the new form, and the archive
    // file copy is marked re-keyed. 0 (also when there is nothing to do, or
    // another reader re-keyed it meanwhile), or 2 with nothing changed.
    int checkAndDecryptSourceCopyRSAAndSaveToDB(int archFileId, int quadrelId, int srcCopyId, int destCopyId,
                                                int SIDBStoreId, int jobId);
    // The batch over the keys the catalogue lists for the mode: mode 2 the
    // archive file copies (as above, job 0), any other mode the dedup store
    // keys (below). A failed key is logged and the batch goes on.
    void adjustEncKeys(int mode);
    // A dedup store key of a secondary copy still wrapped for its source copy,
    // wrapped for the copy whose pair serves destCopyId (destKeyCopyId): 0
    // (also without the source-copy bit), or 2 with the row unchanged.
    int adjustEncKeys(int archFileId, int quadrelId, int encRSA, std::string encKey, int srcCopyId, int destCopyId,
                      int destKeyCopyId, int destSIDBStoreId);

    // The keys of the request's archive files on its deployment and copy,
    // each freed of its RSA wrap, appended to the reply in list order (an
    // archive file without a copy there is left out): as wrapped key text,
    // or, with the request's raw-hex field set, as the hex of the key bytes,
    // which only an InProcess caller gets (-1 otherwise, nothing listed).
    // A key under the client's RSA key of a client whose restore access is
    // not the built-in pass-phrase ends a RemoteRequest listing with -1.
    // 0 with the reply's deployment and copy set; 2 the catalogue read
    // failed; 153 a key could not be decrypted; or the failed unwrap's
    // result. A failure leaves the entries appended so far.
    int getEncKeys(App::GetEncKeysReq*& req, App::GetEncKeysResp*& resp, KeyListCaller caller);

    // Revokes one master key of an owner at its provider (keyInFile counts for
    // the built-in provider only): 0, 180 when no provider can be made, or the
    // provider's code.
    int revokeMasterKey(int entityId, int entityType, int keyProviderId, std::string masterKeyId, bool keyInFile,
                        DBtran* tran);
    // Works off the revoke list, run by the host: every rotation older than
    // "RuderAdurare"/"EncKeysRevokeTimeInHours" (24) has revoked each of its
    // two master keys that its owner no longer uses, and is removed (kept
    // when the owner's current keys cannot be read). A key is revoked once per
    // pass, and never while it is current.
    void revokeMasterKeys();

private:
    int findRestoreEncKey(int jobId, const ArchFileCopyKey_t& key, AMEncryptionKey_t& out, bool& networkOnly);
    int openStoredKey(int jobId, const ArchFileCopyKey_t& key, const ArchFileEncryptionInfo_t& row,
                      AMEncryptionKey_t& out);
    int useSharedKey(const CreateBackupEncKeyArgs_t& args, int companyId, CreateBackupEncKeyRet_t& ret);
    int unlockSyntheticFullPriKey(int jobId, int clientId, bool synthFullMode);
    int unlockUserPriKey(int jobId, int clientId, const std::string& passPhrase, bool remembered);
    std::string restoreTaskPassPhrase(int jobId);
    // The arguments that open a company's private key under its master key, from its encryption row.
    static DecryptKeyUsingMasterKeyArgs_t companyPriKeyArgs(const ArchCompanyEncryptionInfo_t& row, int companyId,
                                                            int jobId);
    // Likewise for the copy that holds a copy's pair (o_KeyCopyId).
    static DecryptKeyUsingMasterKeyArgs_t copyPriKeyArgs(const ArchCopyEncryptionInfo_t& row, int jobId);
    // The company's private key opened under its master key: true with priKey
    // set, false when the company has no key pair; throws ZkException on a
    // failure. A pass-phrase provider gets the pass-phrase of the job's
    // restore task (none with job 0).
    bool openCompanyPriKey(int jobId, int companyId, ZkcBucket& priKey);
    // The copy's private key from the process-wide cache, unlocked when due:
    // 0, or -1 (a stored failure report raised again).
    int cachedCopyPriKey(const ArchCopyEncryptionInfo_t& row, long long jobId, ZkcBucket& priKey, DBtran* tran);
    // A client's or company's private key kept with the job's restore keys: false when there is none.
    static bool findJobPriKey(long long jobId, int ownerId, bool company, ZkcBucket& priKey);
    // The key of a listed row that has one, as the listing gives it: 0, or the listing's failure result.
    int listedKeyText(const ArchFileEncKeyCursor_t& row, int quadrelId, int copyId, bool rawHex, std::string& text);
    bool masterKeyDueForValidation(int lastValidation);
    int wrapUnderPublicKey(const char* tag, const char* owner, int ownerId, const char* publicKeyText, ZkcBucket& key,
                           int& encRSA, int bit, long long jobId);
    int reportMasterKeyFailure(const DecryptKeyUsingMasterKeyArgs_t& args, DecryptKeyUsingMasterKeyRet_t& ret,
                               const std::string& providerName, int result);
    // Raises a master-key failure report: an operator event, and for a job
    // (jobId above 0) also its pending cause.
    void raiseMasterKeyFailure(const EvMessageContainer& report, long long jobId);
    // On the caller's transaction when the decryption had one: the catalogue's
    // one writer would otherwise wait for that very transaction.
    void stampMasterKeyValidation(int entityId, int entityType, int jobId, DBtran* tran);
    // The owner's current master key ids (two for the deployment, whose
    // password key and reserved data each have one): 0 or 100 (the owner is
    // gone), or the database's code.
    int currentMasterKeyIds(int entityId, int entityType, std::vector<std::string>& ids);

    int m_useLocalDebug;
    EvDebug* m_debug;  // not owned
    int m_clientBasedEncryption = -1;
    int m_skipValidatingMasterKey = -1;
};
