#pragma once
// The configuration side of a subclient: what kind of system subclient it is,
// how it backs up, and what its next backup must be.
#include <string>
#include <vector>

#include "platform/clients/Subclient.h"

class DBtran;

class SubclientConf : public Subclient {
public:
    explicit SubclientConf(unsigned long appId) : Subclient(appId) {}

    // Marks the subclient as the one that backs up the media agent's index
    // (subclient property "Index SubClient"): 0 or the database code.
    int setIndexSubClient(bool isIndex, DBtran* tran);

    // Whether the subclient runs in turbo mode (subclient property "Turbo
    // Mode" not 0): 0 with turbo (false when the property is not set), else
    // the database code. The context is not used.
    int isSubClientTurbo(bool& turbo, void* context);
    // Whether the subclient takes snapshot backups (subclient property
    // "Enable Snap Backup" not 0): 0 with enabled (false when the property is
    // not set), else the database code.
    virtual int isSnapBackupEnabled(bool& enabled, DBtran* tran);
    // The subclient's name: 0 with name, else the database result (100: no
    // such subclient) and name unchanged.
    virtual int getSubclientName(std::string& name, DBtran* tran);
    // Sets (true) or clears the mark that turns the subclient's next job into
    // a full backup (subclient property "Convert Next Job To Full"), with the
    // reason why: 0 or the database code.
    int setConvertNextJobToFull(bool convert, int clearReason, DBtran* tran);

    // What was asked of the mark, for tests: each call, in call order, also
    // those that failed or threw.
    struct ConvertMark {
        unsigned long appId;
        bool convert;
        int clearReason;
    };
    static std::vector<ConvertMark> convertMarks();
    // Test hooks: every later call of the operation for that subclient
    // answers code without reading or writing, or throws std::runtime_error
    // when thrown is set.
    enum class Operation { Turbo, SnapBackup, Name, ConvertMark };
    static void failFor(Operation operation, unsigned long appId, int code, bool thrown = false);
    // Forgets the recorded marks and the failures.
    static void clearTestHooks();

private:
    // The failure set for this subclient and operation, thrown when asked;
    // 0 when none.
    int failure(Operation operation) const;
    // A subclient property that is on when set to a number other than 0.
    int isPropertyOn(const char* name, bool& on);
};
