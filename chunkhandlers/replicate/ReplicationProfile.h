#pragma once
// What tells the handlers that build on the replication handler's work list
// apart (auxiliary copy, media refresh): the insert procedure that fills the
// work list and how its lines name it, whether media outside the library are
// reported, the job type under which the job manager keeps their waiting
// streams, the job options they read and whether new backup data joins a
// running job.
struct ReplicationProfile {
    const char* insertName;    // the insert procedure as the lines name it
    const char* parameterGap;  // the tabs before the deployment order in the insert's parameter line
    bool knowsMediaOutside;    // chunks on media outside the library are reported (insert result 235,
                               // a finished job's event), not failures
    int waitingStreamJobType;
    bool readsLatestFullOption;  // the job option that picks the most recent fulls
    bool picksNewBackupData;     // the reader test's periodic repopulation runs
};
