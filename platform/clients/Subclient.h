#pragma once
#include <string>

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

private:
    unsigned long m_appId;
};
