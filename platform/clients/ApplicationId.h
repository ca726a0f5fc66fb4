#pragma once
// A subclient (application) of a deployment, read from the application table
// (APP_Application) when first asked.
#include <memory>

#include "platform/clients/ZKClient.h"

class DBtran;

// Which of a subclient's policies getArchiveGroup answers.
constexpr int ZK_DATA_ARCHIVE_GROUP = 1;
constexpr int ZK_INDEX_ARCHIVE_GROUP = 2;

class ApplicationId {
public:
    ApplicationId(unsigned long quadrelId, unsigned long appId);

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

private:
    int load(DBtran* tran);

    unsigned long m_quadrelId;
    unsigned long m_appId;
    int m_loadStatus = -1;
    unsigned long m_appType = 0;
    unsigned long m_clientId = 0;
    std::unique_ptr<ZKClient> m_client;
};
