#pragma once
// Job-manager writes of job records, on the caller's transaction object.
#include <list>
#include <string>

#include "platform/base/LocalDeployment.h"
#include "platform/jobs/JobEnums.h"

class DBtran;
class EvMessageContainer;

class ZKManageDBForJM {
public:
    explicit ZKManageDBForJM(DBtran* tran) : m_tran(tran) {}

    // Writes (or replaces) one option of a job in JMJobOptions: true when written.
    bool insertJobOptions(int quadrelId, unsigned long jobId, int optionKind, const std::string& name,
                          long long numValue, const std::string& textValue, bool);
    // The number (and, when textValue is given, the text) of a job's option of
    // that kind: 0 with the values, 100 when the job has no such option, or
    // the database's error code.
    int getJobOptions(int quadrelId, unsigned long jobId, int optionKind, long long& numValue,
                      std::string* textValue);
    // The storage policy a backup job was started with on its command line (0
    // when none): true, or false when the job's backup record cannot be read.
    bool getCommandLineStoragePolicyForBackupJob(long long jobId, int& policyId, DBtran* tran);

    // Tells the job manager how much data waits on one source and destination
    // stream pair of a job (a destination copy of 0 or less: the source stream
    // alone), with the resource ids of the streams; the text and the messages
    // (may be null) go with it. 0. Ours records the call (WaitingStreams.h).
    int updateWaitingStream(long long jobId, int jobType, int archGroupId, int srcCopyId, int srcStream, int srcRCId,
                            const std::string& text, long long totalData, int destCopyId, int destStream,
                            int destRCId, std::list<EvMessageContainer>* messages, int quadrelId);

    // The deployment the job manager serves: the local one.
    static int getDefaultQuadrelID() { return kLocalDeployment; }
    // Tells the job manager that the resources a job holds have changed (a
    // volume exchanged under it): 0. Ours only logs it; its resource records
    // are the job manager's.
    static int updateResourceUsage(long long jobId, int quadrelId);
    // The task a restore job was started from: true with taskId, false (taskId
    // untouched) when the job is not known or was started from no task.
    static bool getTaskIdForRestoreJob(long long jobId, unsigned long long& taskId, int quadrelId);
    // The operation type of a job (JMJobInfo.opType; 7 a synthetic full, 14
    // a job the key operations end when its keys fail): true with type, false
    // (type untouched) when the job is not known. The last two are not read.
    static bool GetJobTypeForJobID(long long jobId, int& type, int quadrelId, DBtran* tran, void*);
    // The category of a job (JMJobInfo.jobCategory): true with category,
    // false (category untouched) when the job is not known.
    static bool GetJobCategory(long long jobId, int& category, DBtran* tran, int quadrelId);
    // Whether backup jobs of the subclient run (a job of its in JMBkpJobInfo
    // that the job table holds), with the first one's id in *jobId when
    // given. A failed read answers true: callers that refuse to change a
    // subclient under a running job then refuse rather than guess.
    static bool areJobsRunningForAppId(int appId, long long* jobId, DBtran* tran);
    // The same question for a subclient as the reassociation asks it; a failed
    // read answers true. The two flags are not read.
    static bool areBackupsRunningForSubClient(unsigned long subclientId, bool, bool, DBtran* tran);
    // Whether backup jobs of the storage policy (its data or log policy) run:
    // true when the check ran, with running set and, when list is given, the
    // running job ids in it ("" when none). False when the read failed. The
    // two numbers after tran are not read.
    static bool areBackupJobsRunningForArchGroup(unsigned long long archGroupId, bool& running,
                                                 DBtran* tran = nullptr, bool = false, int = 0,
                                                 std::string* list = nullptr);
    // The same for administrative jobs on one copy of the policy whose
    // operation type is in opTypes, a list of numbers such as "(13, 104, 74)";
    // a list that is not numbers fails the check. The number after tran is
    // not read.
    static bool areAdminJobsRunningForArchGroupCopy(unsigned long long archGroupId, unsigned long long copyId,
                                                    bool& running, DBtran* tran, bool, const std::string& opTypes,
                                                    std::string* list = nullptr);
    // Whether a job of the operation type runs for the storage policy on the
    // deployment (an administrative job row of the job table's jobs). A failed
    // read answers true, as above. The last two are not used.
    static bool isAdminTypeJobRunning(ZKOpType opType, int archGroupId, int quadrelId, bool* = nullptr, bool = false);

    // Whether token vouches for the job of the deployment: the job manager
    // keeps the SHA-256 digest of each job's token (JMJobToken), never the
    // token. False with errorText saying why (no token issued, a mismatch, a
    // failed read); errorText never holds the token.
    static bool isTokenValid(unsigned long long jobId, const char* token, std::string& errorText, int quadrelId);

private:
    DBtran* m_tran;
};
