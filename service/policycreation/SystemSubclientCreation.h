#pragma once
// The steps that the creations of a media agent's two system subclients (the
// DDB-backup and the index-backup subclient) share, and the points where each
// adds its own settings. A creation runs on the caller's transaction, or on
// one of its own that it commits last and rolls back on every other return.
#include <string>

#include "catalog/access/CallerOrOwnTran.h"
#include "platform/clients/ApplicationId.h"

class ArchiveManagerHX;
class EvDebug;

namespace amhx::policycreation {

class SystemSubclientCreation;

// A step of one kind of subclient: true, or false after its failure's line.
using SubclientStep = bool (*)(SystemSubclientCreation&);

struct SystemSubclientKind {
    const char* tag;
    const char* subclientName;
    const char* description;
    const char* contentPlaceholder;  // joined to "/" as the content entry
    int scheduleKind;                // kind of the default schedule it joins
    bool createsAgent;               // makes the file-system agent when missing
    bool readsPolicyOfAnyId;         // else only policy ids above 0 are read
    bool unixSnapshotOption;         // block-level snapshots on Unix clients
    bool reportsOldClient;           // logs that an old client is skipped
    SubclientStep afterStart;        // each may be null
    SubclientStep afterId;
    SubclientStep afterDescription;
    SubclientStep beforeContent;
};

class SystemSubclientCreation {
public:
    // ddbBackupCopyId: the copy whose deduplication databases a DDB-backup
    // subclient backs up (0: none named).
    SystemSubclientCreation(ArchiveManagerHX& hx, const SystemSubclientKind& kind, int clientId, int archGroupId,
                            DBtran* caller, int ddbBackupCopyId = 0);

    // 0 created (or the client is too old for system subclients), -1 failed.
    // subclientId is set once the subclient's content is in place.
    int run(int& subclientId);

    int clientId() const { return m_clientId; }
    int archGroupId() const { return m_archGroupId; }
    int ddbBackupCopyId() const { return m_ddbBackupCopyId; }
    int subclientId() const { return static_cast<int>(m_subclient->getSubclientId()); }
    Subclient& subclient() { return *m_subclient; }
    DBtran* tran() { return m_tran.get(); }
    EvDebug& log() { return m_log; }
    const char* tag() const { return m_kind.tag; }
    // An error line that names the source file and line of the failing step;
    // the format's conversions follow those two. Returns false.
    bool failAt(const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));

private:
    bool releaseIsOld(bool& old);
    bool findFileSystemType();
    bool findDefaultBackupSet();
    bool createSubclient();
    bool setCommonSettings();
    bool assignPolicy();
    bool readOperatingSystem(unsigned long& catalogueOsId);
    bool setContentOptions(unsigned long catalogueOsId);
    bool setShadowCopyOptions();
    bool updateContent();
    bool joinDefaultSchedule();
    bool clearUninstalledMark();
    bool runStep(SubclientStep step) { return !step || step(*this); }
    bool create(int& subclientId);

    ArchiveManagerHX& m_hx;
    EvDebug& m_log;
    const SystemSubclientKind& m_kind;
    int m_clientId;
    int m_archGroupId;
    int m_ddbBackupCopyId;
    amhx::CallerOrOwnTran m_tran;
    int m_appTypeId = 0;
    unsigned long m_backupSetId = 0;
    std::string m_backupSetName;
    ApplicationId m_app;
    Subclient* m_subclient = nullptr;
    std::string m_contentEntry;
};

}  // namespace amhx::policycreation

// Where a logging statement stands: its source file's name and its line.
#define SUBCLIENT_AT __FILE_NAME__, __LINE__
