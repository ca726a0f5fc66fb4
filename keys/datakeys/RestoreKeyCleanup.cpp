// Restore pass-phrases and the keys a restore job unlocked: remembered by
// task, dropped with the job.
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "keys/wraps/KeyCaches.h"
#include "platform/jobs/ZKManageDBForJM.h"

using amhx::keys::mapCsec;
using amhx::keys::passPhraseMap;
using amhx::keys::restoreKeyMap;

// Stores a restore task's pass-phrase for later key look-ups; a second call for the same task
// replaces the first. Task 0 is refused because forgetRestoreEncKeys reads 0 as a task not yet
// known and could not erase such an entry.
void AMEncryption::rememberRestorePassPhrase(unsigned long taskId, const char* passPhrase) {
    KeyLog log(0, m_useLocalDebug, m_debug);
    const char* tag = "AMEncryption::rememberRestorePassPhrase";
    if (taskId == 0) {
        log.write(tag, "Invalid taskId==0 passed.");
        return;
    }
    if (passPhrase == nullptr) {
        log.write(tag, "Restore pass-phrase is null for taskId [%lu].", taskId);
        return;
    }
    if (*passPhrase == '\0') {
        log.write(tag, "Restore pass-phrase is empty for taskId [%lu].", taskId);
        return;
    }
    {
        ZkCriticalSectionLock hold(&mapCsec);
        passPhraseMap[taskId] = passPhrase;
    }
    log.write(tag, "Restore pass-phrase has been saved in memory with taskId [%lu].", taskId);
}

// Drops the job's keys by job id, then the pass-phrase by task id. The two are independent: with
// job 0 and task 7, no keys are erased but the pass-phrase of task 7 still is.
void AMEncryption::forgetRestoreEncKeys(int jobId, unsigned long long taskId) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    const char* tag = "AMEncryption::forgetRestoreEncKeys";
    bool jobErased = false, anyPassPhrase = false;
    {
        ZkCriticalSectionLock hold(&mapCsec);
        if (jobId != 0) jobErased = restoreKeyMap.erase(jobId) > 0;
        anyPassPhrase = !passPhraseMap.empty();
    }
    if (jobId == 0) log.write(tag, "Invalid jobId==0 passed.");
    if (jobErased) log.write(tag, "EncKeys for job [%d] are deleted from memory.", jobId);
    // With no pass-phrase held for any task, the task look-up below would be wasted.
    if (!anyPassPhrase) return;

    // The job manager is asked outside the section: a catalogue read must not stall other key look-ups.
    if (taskId == 0 && jobId > 0)
        ZKManageDBForJM::getTaskIdForRestoreJob(jobId, taskId, ZKManageDBForJM::getDefaultQuadrelID());
    if (taskId == 0) return;
    bool taskErased = false;
    {
        // The map may have changed while the section was released, so the erase count decides
        // whether a deletion is logged.
        ZkCriticalSectionLock hold(&mapCsec);
        taskErased = passPhraseMap.erase(taskId) > 0;
    }
    if (taskErased) log.write(tag, "Pass-phrase for restore task [%llu] is deleted from memory.", taskId);
}
