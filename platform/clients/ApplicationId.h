#pragma once
// A subclient (application) of a deployment, read from the application table
// (APP_Application) when first asked.
#include <memory>
#include <vector>

#include "platform/clients/AppIdInfo.h"
#include "platform/clients/BackupSet.h"
#include "platform/clients/SubclientConf.h"
#include "platform/clients/ZKApplicationType.h"
#include "platform/clients/ZKClient.h"

class DBtran;

// Which of a subclient's policies getArchiveGroup answers.
constexpr int ZK_DATA_ARCHIVE_GROUP = 1;
constexpr int ZK_INDEX_ARCHIVE_GROUP = 2;

// Results of createApplicationId besides 0 (created).
constexpr int ZK_APP_ALREADY_EXISTS = 50209;
constexpr int ZK_APP_MAX_SUBCLIENTS = 50241;

class ApplicationId {
public:
    ApplicationId(unsigned long quadrelId, unsigned long appId);
    // An application still to be created from an identity record.
    ApplicationId() : ApplicationId(0, 0) {}

    // The identity of the application that createApplicationId creates.
    void setAppIdInfo(const AppIdInfo& info) { m_info = info; }
    // Creates the application of the identity record under tran, its backup
    // set (by name, among the agent instance's) too when missing: 0 created;
    // ZK_APP_ALREADY_EXISTS when the backup set has a subclient of that name
    // (the object then stands for it); else the database code. Either way the
    // object then stands for the application.
    int createApplicationId(DBtran* tran);
    // Test hook: the next creation returns code without writing anything.
    static void refuseNextCreation(int code);
    // The subclient's configuration object, owned by this object; null before
    // the application is known.
    SubclientConf* getSubclient();
    // Points the subclient's data policy (ZK_DATA_ARCHIVE_GROUP) or the
    // policy of its log and index data at policyId: 0, 100 when the subclient
    // does not exist, else the database code.
    int setArchiveGroup(int kind, unsigned long policyId, DBtran* tran, void* context);
    // Points the subclient's data policy at dataPolicyId and the policy of its
    // log and index data at logPolicyId in one write under tran: 0, 100 when
    // the subclient does not exist, else the database code.
    int updateArchiveGroups(unsigned long dataPolicyId, unsigned long logPolicyId, DBtran* tran, void* context);
    // Test hook: the next updateArchiveGroups answers code without writing.
    static void failNextArchiveGroupsUpdate(int code);

    // The identity of the subclient (its ids and policies; the names are the
    // objects' below), owned by this object; null when the subclient cannot
    // be read.
    const AppIdInfo* getAppIdInfo();
    // The subclient's agent type on its client and its backup set, owned by
    // this object; null when the subclient cannot be read.
    ZKApplicationType* getApplicationType();
    BackupSet* getBackupSet();

    // 0 with the application type, or the database result (100: no such subclient).
    int getAppType(unsigned long& appType, DBtran* tran);
    // The subclient's client, owned by this object; null when the subclient
    // cannot be read.
    ZKClient* getClient();
    // 0 when the subclient can be read, else the database result (100: none).
    int getApplicationId(void* context);
    // The subclient's data policy, or for ZK_INDEX_ARCHIVE_GROUP the policy of
    // its log and index data: 0 with policyId, else the database result.
    int getArchiveGroup(unsigned long& policyId, unsigned long opType, unsigned long backupLevel, int kind,
                        void* context);
    // Clears the subclient's backup time of a kind (1: the reference its
    // next backups build on, so the next one runs as a full), with the reason
    // why: 0 or the database code. Recorded in APP_BackupTime as time 0 and
    // the reason.
    int removeBackupTime(int timeKind, int clearReason, DBtran* tran);

    // What the application manager was asked, for tests: each reset of a
    // backup time, in call order, also those that failed or threw.
    struct BackupTimeReset {
        unsigned long appId;
        int timeKind;
        int clearReason;
    };
    static std::vector<BackupTimeReset> backupTimeResets();
    // Test hooks: the next getApplicationId answers code (not 0) without
    // reading; the next removeBackupTime answers code, or throws
    // std::runtime_error when thrown is set, without writing.
    static void failNextLookup(int code);
    static void failNextBackupTimeReset(int code, bool thrown = false);
    // Forgets the recorded resets and the failures not yet used.
    static void clearTestHooks();

private:
    int load(DBtran* tran);
    int findOrCreateBackupSet(DBtran* tran, long long& backupSetId);
    void standFor(unsigned long appId);

    unsigned long m_quadrelId;
    unsigned long m_appId;
    int m_loadStatus = -1;
    AppIdInfo m_loaded;  // the subclient as read by load
    std::unique_ptr<ZKClient> m_client;
    AppIdInfo m_info;
    std::unique_ptr<SubclientConf> m_subclient;
    std::unique_ptr<ZKApplicationType> m_appTypeObject;
    std::unique_ptr<BackupSet> m_backupSet;
};
