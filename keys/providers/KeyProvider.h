#pragma once
// A key provider: where the master keys that protect an entity's keys come
// from. The factory getProviderInstance makes the provider of a catalogue row
// (ArchEncKeyProvider) for one operation; the caller deletes it.
//
// Provider types: 1 built-in (ZKKeyProvider), 2 KMIP, 3 AWS KMS, 4 Azure Key
// Vault, 6 pass-phrase. Statuses: 0 success, else the provider's failure
// code, which callers pass on unchanged.
#include <string>
#include <vector>

#include "frame/records/Status.h"
#include "keys/providers/MasterKeyRecords.h"
#include "keys/providers/ProviderProperties.h"

class DBtran;
class EvDebug;

struct Attribute {
    std::string type;  // "TEXT_STRING", "INTEGER" or "DATE_TIME"
    std::string name;
    std::string value;  // numbers and times in decimal
};

class KeyProvider {
public:
    static constexpr int kBuiltIn = 1;
    static constexpr int kKmip = 2;
    static constexpr int kAwsKms = 3;
    static constexpr int kAzureKeyVault = 4;
    static constexpr int kPassphrase = 6;

    static constexpr int kStatusFailed = amhx::kStatusFailed;  // catalogue, file or argument failure
    static constexpr int kStatusRevokeFailed = 180;      // a master key could not be revoked

    // The provider of the row keyProviderId, read on tran (or outside any
    // transaction when null); null on any failure, which is logged.
    static KeyProvider* getProviderInstance(int keyProviderId, int jobId, int useLocalDebug, EvDebug* debug,
                                            DBtran* tran);

    KeyProvider(std::string name, int encType, int keyLength, ProviderProperties properties, int jobId,
                int useLocalDebug, EvDebug* debug, int type);
    virtual ~KeyProvider() = default;
    KeyProvider(const KeyProvider&) = delete;
    KeyProvider& operator=(const KeyProvider&) = delete;

    virtual int createMasterKey(const CreateMasterKeyArgs_t& args, CreateMasterKeyRet_t& ret) = 0;
    virtual int getMasterKey(const GetMasterKeyArgs_t& args, GetMasterKeyRet_t& ret) = 0;
    virtual int revokeMasterKey(const RevokeMasterKeyArgs_t& args) = 0;

    int getKeyProviderType() const { return type; }
    std::string getKeyProviderName() const { return name; }
    const ProviderProperties& getProperties() const { return properties; }
    int getEncType() const { return encType; }
    int getKeyLength() const { return keyLength; }

    // Key files: the key text alone in a file "<prefix>_<deployment GUID>_<Unix
    // time>" of folder, created with mode 0600 (never over an existing file).
    // 0, or 2 (logged); outPath is set also on failure.
    static int writeKeyToFile(const std::string& key, const std::string& folder, std::string& outPath, int jobId,
                              int useLocalDebug, EvDebug* debug, const std::string& prefix);
    // The file's text up to its first zero byte. 0, or 2 (logged).
    static int readKeyFromFile(const std::string& path, std::string& key, int jobId, int useLocalDebug,
                               EvDebug* debug);

    static Attribute CreateAttribute(const std::string& type, const std::string& name, const std::string& value);
    // The attributes of a new master key of the entity, its rows read on tran
    // (outside any transaction when null). 0, or 2 (logged) when a copy or its
    // policy cannot be read; attrs then holds what was made so far.
    int getAttributes(int entityId, int entityType, std::vector<Attribute>& attrs, DBtran* tran = nullptr);

    // The text escaped for a JSON string; with sanitise, bytes other than
    // letters, digits, blank and + - . : = _ become "+".
    static std::string escapeJsonString(const std::string& text, bool sanitise);

    // Turns provider keyProviderId into a KMIP provider whose client
    // configuration (section section) is made from a SafeNet properties file.
    // 1 done, 0 failed (logged).
    static int migrateSafeNetConfigToKMIP(int keyProviderId, const std::string& section,
                                          const std::string& propertiesFile, int jobId, int useLocalDebug,
                                          EvDebug* debug);

protected:
    int useLocalDebug;
    EvDebug* debug;  // not owned
    std::string name;
    int encType;
    int keyLength;  // bits
    ProviderProperties properties;
    int jobId;
    int type;
};
