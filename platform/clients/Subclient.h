#pragma once
#include <string>

class BackupContent;
class DBtran;

// The platform's subclient object. It answers from the catalogue's subclient
// table: the default subclient of a backup set is the one named "default"
// (in any letter case).
class Subclient {
public:
    explicit Subclient(unsigned long appId) : m_appId(appId) {}
    virtual ~Subclient() = default;
    Subclient(const Subclient&) = delete;
    Subclient& operator=(const Subclient&) = delete;

    // 0 with isDefault set; otherwise the database result (100 for a subclient
    // that does not exist) and isDefault untouched. The context is not used.
    virtual int isDefaultSubclient(bool& isDefault, void* context);
    // The snapshot engine of the subclient (subclient property "Snap Engine"):
    // 0 with engine, or the database result (100 when the subclient has none).
    int getSnapEngine(int& engine);
    // The encryption mode of the subclient (subclient property "Encryption"):
    // 0 with flag, or the database result (100 when the subclient has none).
    int getEncryptionFlag(int& flag);
    // The current value (row not replaced, modified 0) of the subclient
    // property name as a number: 0 with value, or the database result (100
    // when the subclient has none, with the error's text in *error).
    int getPropertyNumber(const char* name, int& value, std::string* error = nullptr);
    // Sets (1) or clears (0) the subclient property "Force Differential On
    // Next Backup" on tran (null: a write of its own): 0 or the database code.
    int setForceDifferentialOnNextBackup(bool force, DBtran* tran);

    unsigned long getSubclientId() const { return m_appId; }
    // The subclient's name: 0 with name, else the database result (100: no
    // such subclient) and name unchanged.
    int getName(std::string& name) const;

    // The options of a system subclient, each a subclient property written
    // under tran: 0 or the database code.
    int setDDBbackupFlag(bool isDDBBackup, DBtran* tran);
    int setDDBBackupCopy(unsigned long copyId, DBtran* tran);
    int setSingleInstancing(int enabled, DBtran* tran);
    int setUserDescription(const std::string& description, DBtran* tran);
    int setNumberOfReaders(int readers, DBtran* tran);
    int setAllowMultipleReadersWithinDrive(int allowed, DBtran* tran);
    int setUseVSSEnabled(bool enabled, DBtran* tran);
    int setUseVSSOptions(int options, DBtran* tran);
    int setUseShadowCopyOption(DBtran* tran);
    // The block-level snapshot option of Unix clients.
    int setUseDorvelOption(DBtran* tran);
    // The release of the subclient's client: 0 with version, or the database
    // result (100 when the subclient or its client does not exist).
    int getClientVersion(unsigned long& version, DBtran* tran);
    // Adds the entries of toAdd to the subclient's content and removes those
    // of toRemove (APP_SubclientContent): 0 or the database code. The flags
    // are not read by this stand-in.
    int updateContent(int, const BackupContent& toAdd, const BackupContent& toRemove, int, DBtran* tran, int);
    // A subclient whose agent was uninstalled keeps a mark (bit 0x10 of its
    // status) and the time of the uninstall (property "Uninstalled Time")
    // until both are cleared: 0 with the answer, or the database result.
    int isUninstalled(bool& uninstalled, DBtran* tran);
    // Whether the subclient protects a dedup database (subclient property
    // "DDB Backup" 1; no property: false): 0 with the answer, or the database
    // result (100: no such subclient is not told apart from no property).
    int getDDBbackupFlag(bool& isDDBBackup, void* context);
    // A deleted subclient keeps its row with the time of its deletion in
    // `modified`: 0 with the answer, or the database result (100: no such
    // subclient).
    int isDeleted(bool& deleted, void* context);
    // The deployment the subclient came from (origQDId): 0 with the id, or the
    // database result (100: no such subclient).
    int getOrigQDId(unsigned long& quadrelId, void* context);
    int clearUninstalledFlag(DBtran* tran);
    int clearUninstalledTime(DBtran* tran);

private:
    unsigned long m_appId;
};
