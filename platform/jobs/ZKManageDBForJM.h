#pragma once
// Job-manager writes of job records, on the caller's transaction object.
#include <string>

class DBtran;

class ZKManageDBForJM {
public:
    explicit ZKManageDBForJM(DBtran* tran) : m_tran(tran) {}

    // Writes (or replaces) one option of a job in JMJobOptions: true when written.
    bool insertJobOptions(int quadrelId, unsigned long jobId, int optionKind, const std::string& name,
                          long long numValue, const std::string& textValue, bool);
    // The storage policy a backup job was started with on its command line (0
    // when none): true, or false when the job's backup record cannot be read.
    bool getCommandLineStoragePolicyForBackupJob(long long jobId, int& policyId, DBtran* tran);

private:
    DBtran* m_tran;
};
