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

#include "keys/EncryptionKeyRecords.h"
#include "platform/base/ArchBaseError.h"

class EvDebug;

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

    // Keeps a key re-wrapped for a dedup store (its own text, or the shared
    // key encKeyId) and makes it the archive file copy's key, in one
    // transaction: 0, or 2 (nothing written; also for a key text longer than
    // its column).
    int saveUnlockedEncKeyInDB(int archFileId, int quadrelId, int archCopyId, int SIDBStoreId, int encKeyType,
                               const char* encKey, int encRSA, int encKeyId);

private:
    int unlockSyntheticFullPriKey(int jobId, int clientId, bool synthFullMode);
    int unlockUserPriKey(int jobId, int clientId, const std::string& passPhrase, bool remembered);

    int m_useLocalDebug;
    EvDebug* m_debug;  // not owned
    int m_clientBasedEncryption = -1;
    int m_skipValidatingMasterKey = -1;
};
