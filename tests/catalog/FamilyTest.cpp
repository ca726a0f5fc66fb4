#include <gtest/gtest.h>

#include <thread>

#include "Db/Cursor/ArchGetMySQLLogArchFilesByTimeAndInstance.h"
#include "Db/Cursor/archChunkByAfileCopy.h"
#include "Db/Cursor/archFileForSystemState.h"
#include "Db/Proc/archFileByName.h"
#include "Db/Proc/archFileByNameTime.h"
#include "Db/Proc/archFileByTimeForE2K.h"
#include "Db/Proc/archFullCycleByJob.h"
#include "Db/Proc/getMediaListByAfileOffset.h"
#include "Db/Proc/getMediaListForAppIdByTime.h"
#include "Db/Proc/archFileLastIndexOfInstance.h"
#include "Db/Proc/archFileListByTime.h"
#include "Db/Cursor/archFileCopyByJob.h"
#include "Db/Cursor/archFileTypeOnCopyByJob.h"
#include "Db/Proc/ArchGetMySQLLogArchFilesByTime.h"
#include "Db/Proc/archFileByName.h"
#include "Db/Proc/archFileForDB2Backupset.h"
#include "Db/Proc/archGetDB2LogByLogNumber.h"
#include "Db/Proc/archGetDB2LogByTime.h"
#include "Db/Proc/archFileByNameJob.h"
#include "Db/Cursor/archFileMediaByOffsetCursor.h"
#include "Db/Proc/MMS2GetMediaListByMediaGroup.h"
#include "Db/Proc/MMGetListOfMountPathStatusForCopy.h"
#include "Db/Proc/archFileByAppAndSIDBStore.h"
#include "Db/Proc/archChunkByJob.h"
#include "Db/Proc/archFileByName.h"
#include "Db/Proc/archMediaHasChunkForApp.h"
#include "Db/Proc/archVolumeByAuxCopyJob.h"
#include "Db/Proc/archViewMediaByJobCopy.h"
#include "Db/Proc/archViewMediaForRestore.h"
#include "Db/Proc/archVolumeByJob.h"
#include "Db/Proc/archSourceCopyList.h"
#include "Db/Cursor/rptGetHXUpgradeHist.h"
#include "Db/Proc/ArchGetBCDVolumeForSnapJob.h"
#include "Db/Proc/GetArchFileListForJob.h"
#include "Db/Proc/MMGetMAWithIndexCache.h"
#include "Db/Proc/MMS2GetMAAndDPForVolume.h"
#include "Db/Proc/MMS2UpdateMediaExtRetFlag.h"
#include "Db/Proc/archFileListAcrossInstance.h"
#include "Db/Tbl/APP_BackupSetName.h"
#include "Db/Tbl/APP_InstanceName.h"
#include "Db/Tbl/APP_InstanceProp.h"
#include "Db/Tbl/archAgingRule.h"
#include "Db/Tbl/ArchChunkToReplicate.h"
#include "Db/Proc/archChunkToReplicateInsert.h"
#include "Db/Proc/archChunkToReplicateSegment.h"
#include "Db/Proc/archChunkToReplicateHandleFailedReportStatus.h"
#include "Db/Proc/archChunkToReplicateGetJobStatus.h"
#include "Db/Proc/archPruneSpoolCopies.h"
#include "Db/Proc/AMChunkReplicateGetNextChunks.h"
#include "Db/Proc/archCopyStartNewSIDBStore.h"
#include "Db/Proc/MMS2ConfigureSIDBStoreAndSubStoreInfo.h"
#include "Db/Tbl/archAgingRuleExtended.h"
#include "Db/Proc/archAgingRuleExtendedUpdate.h"
#include "Db/Cursor/ArchGetUTCToClientLocal.h"
#include "Db/Cursor/ArchGetClientLocalToUTC.h"
#include "Db/Tbl/archDB2Log.h"
#include "Db/Tbl/archFileCopyDedup.h"
#include "Db/Tbl/archFileCopy.h"
#include "Db/Tbl/ArchPipelineJobList.h"
#include "Db/Tbl/archContentIndexingAged.h"
#include "Db/Proc/DeleteBackupByAppId.h"
#include "Db/Proc/ArchFLAIndexingAgeBulk.h"
#include "Db/Tbl/ArchCompanyEncProperties.h"
#include "Db/Tbl/ArchMasterKeyToRevoke.h"
#include "Db/Tbl/archFileSIDBKeys.h"
#include "Db/Tbl/archGroupCopy.h"
#include "Db/Tbl/simInstalledPackages.h"
#include "Db/Tbl/JMJobDataStats.h"
#include "Db/Proc/archGetCopyProperties.h"
#include "Db/Proc/SelectLastFullForAuxCopy.h"
#include "Db/Proc/archChunkToReplicateIsRepopulateRequired.h"
#include "Db/Proc/archHasToBeCopiedJobs.h"
#include "Db/Proc/AMChunkReplicateCreateNewReaders.h"
#include "Db/Proc/AMChunkReplicateGetReaders.h"
#include "Db/Proc/AMChunkReplicateRemoveUnreservedReaders.h"
#include "Db/Proc/archChunkToReplicateIsReaderAvailableForReservation.h"
#include "Db/Tbl/archAddToBeCopiedAfilesBatchDetails.h"
#include "Db/Tbl/archJobCopyExtended.h"
#include "Db/Tbl/archJobCopyToBeAged.h"
#include "HistoryDB/Tbl/JMJobInfoHistory.h"
#include "Db/Cursor/ArchJobListForInstance.h"
#include "Db/Cursor/archFileNameByJobId.h"
#include "Db/Cursor/archJobByApp.h"
#include "Db/Proc/ArchGetLastAfileOfCycle.h"
#include "Db/Cursor/archCopySelective.h"
#include "Db/Tbl/archSelectiveCopy.h"
#include "Db/Proc/archGetLastBackupJobForInstanceAndCopy.h"
#include "Db/Proc/ArchCheckExpired.h"
#include "Db/Proc/SelectJobForArchCheck.h"
#include "Db/Proc/SetArchCheckStatusByJob.h"
#include "Db/Proc/SetArchCheckStatusByMedia.h"
#include "Db/Proc/UpdateArchCheckStatus.h"
#include "Db/Proc/UpdateArchCheckStatusForRunningJobs.h"
#include "Db/Proc/archSetToBeVerifiedJobsByTime.h"
#include "Db/Cursor/archCopyToAppInsertCursor.h"
#include "Db/Proc/archCopyToAppDelete.h"
#include "Db/Proc/archCopyToAppInsertXML.h"
#include "Db/Proc/archCopyToAppModify.h"
#include "Db/Tbl/archCopyToApp.h"
#include "Db/Tbl/APP_CustomCalendar.h"
#include "Db/Proc/ArchIncrementPeriod.h"
#include "Db/Proc/ArchGetCustomCalPeriodStart.h"
#include "Db/Cursor/archMonthlyIncrement.h"
#include "Db/Proc/TM_GetNextScheduleRunTime.h"
#include "Db/Proc/archAgeDataSetMembers.h"
#include "Db/Proc/archPinJobsOnCopy.h"
#include "Db/Proc/ArchDeleteArchiveFiles.h"
#include "Db/Proc/archUnageJobs.h"
#include "Db/Proc/pruneDelayedMag.h"
#include "Db/Proc/PrimaryCopyPromotionSecurityCheck.h"
#include "Db/Cursor/archCanChangePrimaryCopy.h"
#include "Db/Cursor/archAppNoLastCycle.h"
#include "Db/Cursor/archResetSCDataPathFlagForAllApps.h"
#include "Db/Proc/archDisallowCopyByCopyID.h"
#include "Db/Proc/deleteBackupByJobCopy.h"
#include "Db/Proc/archAllowJobForCopy.h"
#include "Db/Cursor/archIsJobInLastCycle.h"
#include "Db/Proc/SelectJobForAuxCopy.h"
#include "Db/Proc/UpdateToBeCopiedJobs.h"
#include "Db/Proc/addJobDataStatsForAuxCopy.h"
#include "Db/Proc/archJobDataStatsCreate.h"
#include "Db/Proc/SelectLinkedJobsForAuxCopy.h"
#include "Db/Cursor/archCopyOrderByCopyLevel.h"
#include "Db/Tbl/JMJobDataLink.h"
#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "Db/Cursor/archExtFullByAppCopy.h"
#include "Db/Proc/archJobCopyInfoInsert.h"
#include "Db/Proc/markCopiedJobCopies.h"
#include "Db/Tbl/ArchJobStreamStatus.h"
#include "Db/Proc/archSaveEncKey.h"
#include "Db/Proc/IdxSIDBRecoveryHistoryAddCounts.h"
#include "Db/Proc/TM_AddEntityToTask.h"
#include "Db/Proc/AppGetFSAppTypeByClientId.h"
#include "Db/Proc/archGroupClone.h"
#include "Db/Proc/archStreamCreate.h"
#include "Db/Proc/archTransitiveCopyCreate.h"
#include "Db/Proc/archCheckSourceCopyHasPartialJobs.h"
#include "Db/Tbl/SMArrayReplicaPairs.h"
#include "Db/Proc/ArchSetBackupCopyFallenBehindInfo.h"
#include "Db/Proc/ArchCanDeletePolicyOrCopy.h"
#include "Db/Proc/ArchGroupCopyDelete.h"
#include "Db/Proc/archCopyUseGlobalDedupe.h"
#include "Db/Cursor/ArchAdjustNewSnapshotCopyPrecendence.h"
#include "Db/Proc/AddToBeCopiedAfilesByCopy.h"
#include "Db/Proc/AddToBeCopiedAfilesByCopyInBatches.h"
#include "Db/Proc/archChunkToReplicateGetJobProgress.h"
#include "Db/Proc/archChunkToVerify2GetJobStatus.h"
#include "Db/Proc/archChunkToVerify2GetJobProgress.h"
#include "Db/Proc/archChunkToVerifyPopulateMAsForDDBDataVerification.h"
#include "Db/Proc/IsCloudLibraryConfiguredOnStore.h"
#include "Db/Proc/AMChunkReplicateGetJobStreamProgress.h"
#include "Db/Proc/AMChunkVerifyCreateNewReaders.h"
#include "Db/Proc/AMChunkVerify2CreateNewStream.h"
#include "Db/Proc/AMChunkVerifyGetReaders.h"
#include "Db/Proc/AMChunkVerifyGetNextChunks.h"
#include "Db/Proc/AMChunkVerifyRemoveUnreservedReaders.h"
#include "Db/Proc/archChunkToVerify2IsReaderAvailableForReservation.h"
#include "Db/Proc/archChunkToVerify2IsRepopulateRequired.h"
#include "Db/Proc/AMChunkSynFullCreateNewReaders.h"
#include "Db/Proc/AMChunkSynFullGetReaders.h"
#include "Db/Proc/AMChunkSynFullGetNextChunks.h"
#include "Db/Proc/AMChunkSynFullRemoveUnreservedReaders.h"
#include "Db/Proc/archChunkToSFIsReaderAvailableForReservation.h"
#include "Db/Tbl/archToBeCopiedAfile.h"
#include "Db/Proc/archChunktoVerify2CopyProperties.h"
#include "Db/Proc/archChunkToVerify2Insert.h"
#include "Db/Proc/archChunkToVerify2Segment.h"
#include "Db/Proc/archChunktoRecoverDDBCopyProperties.h"
#include "Db/Proc/archChunkToRecoverDDBInsert.h"
#include "Db/Proc/archChunkToRecoverDDBSegment.h"
#include "Db/Proc/archChunkToRecoverDDBGetJobStatus.h"
#include "Db/Proc/archChunkToRecoverDDBGetJobProgress.h"
#include "Db/Proc/archChunkToVerifyIsOrphanChunkPruningAllowed.h"
#include "Db/Proc/archChunkToVerify2HandleSuccessReportStatus.h"
#include "Db/Proc/archChunkToVerify2HandleFailedReportStatus.h"
#include "Db/Proc/archChunkToVerify2HandleReportStatus.h"
#include "Db/Proc/archChunkToVerifyUpdateVerifyTimeOnStore.h"
#include "Db/Proc/archChunkToVerifyUpdateOCLFlag.h"
#include "Db/Proc/archGetSiloChunksByCopy.h"
#include "Db/Proc/archSetSiloVolumeMigrated.h"
#include "Db/Cursor/IdxAccessPathLogins.h"
#include "Db/Proc/archChunkToSFCopyProperties.h"
#include "Db/Proc/archChunkToSFInsert.h"
#include "Db/Proc/archChunkToSFSegment.h"
#include "Db/Proc/archChunkToSFHandleFailedReportStatus.h"
#include "Db/Proc/archChunkToSFGetJobStatus.h"
#include "Db/Proc/ArchChunkToSFGetJobProgress.h"
#include "Db/Proc/archChunkToSFPopulateCopyInfo.h"
#include "Db/Proc/AMChunkRecoverDDBCreateNewReaders.h"
#include "Db/Proc/AMChunkRecoverDDBRemoveUnreservedReaders.h"
#include "Db/Proc/archChunkToRecoverDDBIsReaderAvailableForReservation.h"
#include "Db/Proc/AMChunkRecoverDDBGetReaders.h"
#include "Db/Proc/AMChunkRecoverDDBGetNextChunks.h"
#include "Db/Proc/archChunkToRecoverDDBHandleReportStatus.h"
#include "Db/Tbl/archCopyMediaRefreshProp.h"
#include "Db/Proc/archGetMediaRefreshCopyProperties.h"
#include "Db/Proc/archMediaRefreshingQualifyMedia.h"
#include "Db/Proc/archMediaRefreshingAddArchFileCopy.h"
#include "Db/Proc/archChunkToMediaRefreshInsert.h"
#include "Db/Proc/archMediaRefreshingMoveActiveMedia.h"
#include "Db/Proc/archMediaRefreshingMoveRefreshedMedia.h"
#include "Db/Proc/archChunkToMediaRefreshMoveRefreshedChunks.h"
#include "tests/support/TestCatalog.h"

namespace {

struct RowFacts {
    const char* name;
    ZKDBRowBase* row;
    int headerType;
    int serialColNum;
    const char* primaryWhere;
    const char* structDef;
    const char* table;
};

}  // namespace

TEST(Family, RowsDescribeTheirObject) {
    ArchAgingRule_t2 rule;
    ArchGroupCopy_t2 copy;
    ArchFileCopy_t2 fileCopy;
    ArchFileByName_t2 byName;
    ArchChunkByAfileCopy_t2 chunks;
    ArchFileSIDBKeys_t2 storeKeys;
    SimInstalledPackages_t2 packages;
    ArchMasterKeyToRevoke_t2 revokes;
    JMJobInfoHistory_t2 history;
    GetMediaListByAfileOffset_t2 mediaByOffset;
    GetMediaListForAppIdByTime_t2 mediaByTime;
    ArchFullCycleByJob_t2 fullCycle;
    ArchFileLastIndexOfInstance_t2 lastOfInstance;
    ArchFileListByTime_t2 listByTime;
    ArchFileForSystemState_t2 systemState;
    ArchFileCopyDedup_t2 dedup;
    ArchDB2Log_t2 db2Log;
    APP_InstanceName_t2 instanceName;
    APP_BackupSetName_t2 backupSetName;
    APP_InstanceProp_t2 instanceProp;
    ArchFileForDB2Backupset_t2 db2Files;
    ArchGetDB2LogByLogNumber_t2 db2Logs;
    ArchGetDB2LogByTime_t2 db2LogsByTime;
    ArchFileByNameJob_t2 byNameJob;
    ArchGetMySQLLogArchFilesByTime_t2 mysqlLogs;
    ArchFileCopyByJob_t2 copiesByJob;
    ArchFileTypeOnCopyByJob_t2 typesOnCopy;
    ArchGetMySQLLogArchFilesByTimeAndInstance_t2 mysqlInstanceLogs;
    ArchChunkByJob_t2 chunksOfJob;
    ArchVolumeByJob_t2 volumesOfJob;
    ArchVolumeByAuxCopyJob_t2 volumesOfAuxCopyJob;
    ArchMediaHasChunkForApp_t2 mediumHasChunk;
    ArchFileMediaByOffsetCursor_t2 mediaByRange;
    ArchViewMediaByJobCopy_t2 mediaByJobCopy;
    ArchViewMediaForRestore_t2 mediaForRestore;
    MMS2GetMediaListByMediaGroup_t2 mediaOfCopy;
    ArchFileByNameTime_t2 restoreChain;
    ArchFileByTimeForE2K_t2 exchangeByTime;
    GetArchFileListForJob_t2 filesOfJob;
    ArchFileListAcrossInstance_t2 acrossInstance;
    RptGetHXUpgradeHist_t2 upgradeHistory;
    ArchGetBCDVolumeForSnapJob_t2 snapJobVolume;
    MMGetMAWithIndexCache_t2 indexCacheAgent;
    MMS2GetMAAndDPForVolume_t2 volumeAgent;
    MMS2UpdateMediaExtRetFlag_t2 mediaExtRetRefresh;
    ArchFileNameByJobId_t2 namesOfJob;
    ArchJobByApp_t2 jobsOfSubclient;
    ArchJobListForInstance_t2 jobsOfInstance;
    ArchGetLastAfileOfCycle_t2 lastOfCycle;
    ArchGetLastBackupJobForInstanceAndCopy_t2 lastBackupJob;
    ArchFileByAppAndSIDBStore_t2 afilesInStore;
    MMGetListOfMountPathStatusForCopy_t2 mountPathStates;
    ArchAgingRuleExtended_t2 extendedRules;
    ArchAgingRuleExtendedUpdate_t2 extendedRulesUpdate;
    ArchGetUTCToClientLocal_t2 utcToClientLocal;
    ArchGetClientLocalToUTC_t2 clientLocalToUtc;
    ArchSelectiveCopy_t2 selectiveCopy;
    ArchCopySelective_t2 copySelective;
    APP_CustomCalendar_t2 calendar;
    ArchIncrementPeriod_t2 incrementPeriod;
    ArchGetCustomCalPeriodStart_t2 customPeriodStart;
    ArchMonthlyIncrement_t2 monthlyIncrement;
    TM_GetNextScheduleRunTime_t2 nextScheduleRun;
    DeleteBackupByJobCopy_t2 deleteJobCopy;
    ArchAllowJobForCopy_t2 allowJobForCopy;
    ArchIsJobInLastCycle_t2 jobInLastCycle;
    SelectJobForAuxCopy_t2 auxCopySelection;
    UpdateToBeCopiedJobs_t2 toBeCopiedCandidates;
    AddJobDataStatsForAuxCopy_t2 toBeCopiedAdd;
    ArchJobDataStatsCreate_t2 jobDataStatsCreate;
    SelectLinkedJobsForAuxCopy_t2 linkedForAuxCopy;
    ArchCopyOrderByCopyLevel_t2 copyLevelOrder;
    JMJobDataLink_t2 jobLinks;
    JMAdminJobStatsTable_t2 adminJobStats;
    ArchExtFullByAppCopy_t2 extendedFulls;
    ArchJobCopyInfoInsert_t2 jobCopyInfo;
    MarkCopiedJobCopies_t2 copiedMarks;
    SetArchCheckStatusByJob_t2 checkByJob;
    SetArchCheckStatusByMedia_t2 checkByMedia;
    UpdateArchCheckStatus_t2 checkStatus;
    UpdateArchCheckStatusForRunningJobs_t2 checkRunning;
    ArchSetToBeVerifiedJobsByTime_t2 checkByTime;
    SelectJobForArchCheck_t2 checkSelect;
    ArchCheckExpired_t2 checkExpired;
    ArchCopyToApp_t2 copyToApp;
    ArchCopyToAppInsertCursor_t2 copyToAppInsert;
    ArchCopyToAppInsertXML_t2 copyToAppInsertXml;
    ArchCopyToAppDelete_t2 copyToAppDelete;
    ArchCopyToAppModify_t2 copyToAppModify;
    JMJobDataStats_t2 jobDataStats;
    ArchJobCopyExtended_t2 jobCopyExtended;
    ArchJobCopyToBeAged_t2 jobCopyToBeAged;
    ArchPinJobsOnCopy_t2 pinJobs;
    ArchUnageJobs_t2 unageJobs;
    PruneDelayedMag_t2 pruneDelayedMag;
    PrimaryCopyPromotionSecurityCheck_t2 promotionPermission;
    ArchCanChangePrimaryCopy_t2 canChangePrimary;
    ArchAppNoLastCycle_t2 appsWithoutLastCycle;
    ArchResetSCDataPathFlagForAllApps_t2 dataPathReset;
    ArchDisallowCopyByCopyID_t2 disallowCopy;
    ArchAgeDataSetMembers_t2 ageDataSetMembers;
    ArchJobStreamStatus_t2 streamReaders;
    AMChunkReplicateCreateNewReaders_t2 newReaders;
    ArchChunkToReplicateIsReaderAvailableForReservation_t2 readerAvailable;
    AMChunkReplicateGetReaders_t2 readerInfo;
    AMChunkReplicateRemoveUnreservedReaders_t2 unreservedReaders;
    ArchSaveEncKey_t2 saveEncKey;
    IdxSIDBRecoveryHistoryAddCounts_t2 recoveryCounts;
    TM_AddEntityToTask_t2 scheduleEntity;
    AppGetFSAppTypeByClientId_t2 fsAppType;
    ArchGroupClone_t2 policyClone;
    ArchStreamCreate_t2 copyStreams;
    ArchTransitiveCopyCreate_t2 transitiveCopy;
    ArchCheckSourceCopyHasPartialJobs_t2 partialJobs;
    SMArrayReplicaPairs_t2 replicaPairs;
    ArchSetBackupCopyFallenBehindInfo_t2 fallenBehindAlert;
    ArchCanDeletePolicyOrCopy_t2 deletionVerdict;
    ArchGroupCopyDelete_t2 policyOrCopyDeletion;
    ArchCopyUseGlobalDedupe_t2 globalDedupTie;
    ArchAdjustNewSnapshotCopyPrecendence_t2 snapshotPrecedence;
    ArchGetCopyProperties_t2 replicationCopies;
    SelectLastFullForAuxCopy_t2 latestFulls;
    ArchChunkToReplicateIsRepopulateRequired_t2 repopulateRequired;
    ArchHasToBeCopiedJobs_t2 hasToBeCopiedJobs;
    ArchAddToBeCopiedAfilesBatchDetails_t2 selectionBatches;
    ArchChunkToReplicate_t2 chunksToReplicate;
    ArchChunkToReplicateInsert_t2 chunksToReplicateInsert;
    ArchChunkToReplicateSegment_t2 chunksToReplicateSegment;
    ArchChunkToReplicateHandleFailedReportStatus_t2 failedChunkReport;
    ArchChunkToReplicateGetJobStatus_t2 replicationJobStatus;
    ArchPruneSpoolCopies_t2 spoolPruning;
    AMChunkReplicateGetNextChunks_t2 nextChunks;
    ArchCopyStartNewSIDBStore_t2 startNewStore;
    MMS2ConfigureSIDBStoreAndSubStoreInfo_t2 configureDedupStore;
    ArchToBeCopiedAfile_t2 afilesToCopy;
    AddToBeCopiedAfilesByCopy_t2 afileSelection;
    AddToBeCopiedAfilesByCopyInBatches_t2 afileBatchSelection;
    ArchChunkToReplicateGetJobProgress_t2 jobProgress;
    AMChunkReplicateGetJobStreamProgress_t2 jobStreamProgress;
    ArchChunkToVerify2GetJobStatus_t2 verificationJobStatus;
    ArchChunkToVerify2GetJobProgress_t2 verificationJobProgress;
    ArchChunkToVerifyPopulateMAsForDDBDataVerification_t2 ddbVerificationAgents;
    IsCloudLibraryConfiguredOnStore_t2 storeCloudLibrary;
    ArchChunktoVerify2CopyProperties_t2 verificationCopies;
    ArchChunkToVerify2Insert_t2 verificationWorkInsert;
    ArchChunkToVerify2Segment_t2 verificationWorkSegments;
    ArchChunktoRecoverDDBCopyProperties_t2 recoveryCopies;
    ArchChunkToRecoverDDBInsert_t2 recoveryWorkInsert;
    ArchChunkToRecoverDDBSegment_t2 recoveryWorkSegments;
    ArchChunkToRecoverDDBGetJobStatus_t2 recoveryJobStatus;
    ArchChunkToRecoverDDBGetJobProgress_t2 recoveryJobProgress;
    ArchChunkToVerifyIsOrphanChunkPruningAllowed_t2 orphanChunkPruning;
    AMChunkVerifyCreateNewReaders_t2 verifyReaders;
    AMChunkVerify2CreateNewStream_t2 verifyStreams;
    AMChunkVerifyGetReaders_t2 verifyReaderInfo;
    AMChunkVerifyGetNextChunks_t2 verifyNextChunks;
    AMChunkVerifyRemoveUnreservedReaders_t2 verifyUnreservedReaders;
    ArchChunkToVerify2IsReaderAvailableForReservation_t2 verifyReaderAvailable;
    ArchChunkToVerify2IsRepopulateRequired_t2 verifyRepopulateRequired;
    AMChunkSynFullCreateNewReaders_t2 sfReaders;
    AMChunkSynFullGetReaders_t2 sfReaderInfo;
    AMChunkSynFullGetNextChunks_t2 sfNextChunks;
    AMChunkSynFullRemoveUnreservedReaders_t2 sfUnreservedReaders;
    ArchChunkToSFIsReaderAvailableForReservation_t2 sfReaderAvailable;
    ArchChunkToVerify2HandleSuccessReportStatus_t2 verifiedChunk;
    ArchChunkToVerify2HandleFailedReportStatus_t2 unverifiedChunk;
    ArchChunkToVerify2HandleReportStatus_t2 readerChunks;
    ArchChunkToVerifyUpdateVerifyTimeOnStore_t2 storeVerifyTime;
    ArchChunkToVerifyUpdateOCLFlag_t2 storeOrphanChunksListed;
    ArchGetSiloChunksByCopy_t2 siloChunks;
    ArchSetSiloVolumeMigrated_t2 siloVolumeMigrated;
    IdxAccessPathLogins_t2 accessPathLogins;
    ArchChunkToSFCopyProperties_t2 sfCopies;
    ArchChunkToSFInsert_t2 sfWorkInsert;
    ArchChunkToSFSegment_t2 sfWorkSegments;
    ArchChunkToSFHandleFailedReportStatus_t2 sfFailedChunk;
    ArchChunkToSFGetJobStatus_t2 sfJobStatus;
    ArchChunkToSFGetJobProgress_t2 sfJobProgress;
    ArchChunkToSFPopulateCopyInfo_t2 sfCopyInfo;
    ArchCopyMediaRefreshProp_t2 mediaRefreshProp;
    ArchGetMediaRefreshCopyProperties_t2 mediaRefreshCopies;
    ArchMediaRefreshingQualifyMedia_t2 mediaRefreshQualify;
    ArchMediaRefreshingAddArchFileCopy_t2 mediaRefreshAddFiles;
    ArchChunkToMediaRefreshInsert_t2 mediaRefreshInsert;
    ArchMediaRefreshingMoveActiveMedia_t2 mediaRefreshLend;
    ArchMediaRefreshingMoveRefreshedMedia_t2 mediaRefreshGiveBack;
    ArchChunkToMediaRefreshMoveRefreshedChunks_t2 mediaRefreshMoveChunks;
    AMChunkRecoverDDBCreateNewReaders_t2 recoverReaders;
    AMChunkRecoverDDBRemoveUnreservedReaders_t2 recoverUnreservedReaders;
    ArchChunkToRecoverDDBIsReaderAvailableForReservation_t2 recoverReaderAvailable;
    AMChunkRecoverDDBGetReaders_t2 recoverReaderInfo;
    AMChunkRecoverDDBGetNextChunks_t2 recoverNextChunks;
    ArchChunkToRecoverDDBHandleReportStatus_t2 recoverVolumeReport;
    ArchPipelineJobList_t2 pipelineJobList;
    ArchContentIndexingAged_t2 contentIndexingAged;
    DeleteBackupByAppId_t2 deleteBackupByApp;
    ArchFLAIndexingAgeBulk_t2 flaIndexingAge;
    ArchDeleteArchiveFiles_t2 pruneArchiveFiles;
    const RowFacts facts[] = {
        {"aging rule", &rule, 1, -1, "copyId = ?", "i|i|i|i|i|i|i|i|i|i|", "ArchAgingRule"},
        {"policy copy", &copy, 1, 0, "id = ?",
         "i|i|i|u257|i|i|i|i|b|i|i|b|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|u|i|i|i|i|i|i|i|b|i|i|i|s2049|i|b|",
         "ArchGroupCopy"},
        {"file copy", &fileCopy, 1, -1, "archFileId = ?AND quadrelId = ?AND archCopyId = ?", nullptr, "ArchFileCopy"},
        {"store keys", &storeKeys, 1, -1, "archFileId = ?AND quadrelId = ?AND archCopyId = ?AND SIDBStoreId = ?",
         "i|i|i|i|s1025|i|i|i|", "ArchFileSIDBKeys"},
        {"packages", &packages, 1, 0, "ClientId = ?AND simPackageID = ?",
         "i|i|i|t|s26|i|i|s|s|s511|i|i|i|s|s|i|i|", "SimInstalledPackages"},
        {"revoke requests", &revokes, 1, 0, "", "i|i|i|s2049|i|s2049|i|b|", "ArchMasterKeyToRevoke"},
        {"job history", &history, 1, -1, "", "i|i|i|i|i|i|i|i|b|", "JMJobInfoHistory"},
        {"procedure", &byName, 2, -1, "", "i|i|i|i|i|i|i|i|i|i|u8193|b|", "ArchFileByName"},
        {"cursor", &chunks, 3, -1, "", "i|i|i|s257|i|i|i|i|i|b|b|b|b|b|i|", "ArchChunkByAfileCopy"},
        {"media by offset", &mediaByOffset, 2, -1, "", "i|s65|s65|i|i|u257|i|u257|i|u257|i|u257|i|i|u257|i|u257|",
         "GetMediaListByAfileOffset"},
        {"media by time", &mediaByTime, 2, -1, "", "i|s65|s65|i|i|u257|i|u257|i|u257|i|u257|i|i|u257|i|u257|i|",
         "GetMediaListForAppIdByTime"},
        {"full cycle", &fullCycle, 2, -1, "", "i|i|i|i|i|i|b|i|i|b|b|i|i|i|", "ArchFullCycleByJob"},
        {"last of an instance", &lastOfInstance, 2, -1, "", "i|i|i|i|i|i|i|i|i|i|i|s511|s511|s511|s511|s511|",
         "ArchFileLastIndexOfInstance"},
        {"list by time", &listByTime, 2, -1, "", "i|u8193|i|i|i|i|i|i|i|i|b|b|i|i|i|i|", "ArchFileListByTime"},
        {"system state", &systemState, 3, -1, "", "i|i|u8193|i|i|i|i|b|i|i|", "ArchFileForSystemState"},
        {"copy dedup sizes", &dedup, 1, -1, "archFileId = ?AND quadrelId = ?AND archCopyId = ?", "i|i|i|i|i|i|b|b|b|b|b|b|",
         "ArchFileCopyDedup"},
        {"db2 log range", &db2Log, 1, -1, "archFileId = ?AND quadrelId = ?", "i|i|i|i|i|i|", "ArchDB2Log"},
        {"instance name", &instanceName, 1, 0, "id = ?", "i|s512|", "APP_InstanceName"},
        {"backup set name", &backupSetName, 1, 0, "id = ?", "i|s512|b|b|i|", "APP_BackupSetName"},
        {"instance property", &instanceProp, 1, 0, "id = ?", "i|i|s2049|i|s|b|b|i|", "APP_InstanceProp"},
        {"db2 images", &db2Files, 2, -1, "", "i|i|u8193|i|i|i|i|b|i|i|b|", "ArchFileForDB2Backupset"},
        {"db2 logs by number", &db2Logs, 2, -1, "", "i|u8193|i|i|i|i|i|i|i|i|i|i|", "ArchGetDB2LogByLogNumber"},
        {"db2 logs by time", &db2LogsByTime, 2, -1, "", "i|s2049|i|i|i|i|i|i|i|i|i|i|", "ArchGetDB2LogByTime"},
        {"archive files by name and job", &byNameJob, 2, -1, "", "i|i|i|i|i|i|i|i|i|", "ArchFileByNameJob"},
        {"mysql logs", &mysqlLogs, 2, -1, "", "i|i|i|u8193|i|i|i|i|i|i|i|", "ArchGetMySQLLogArchFilesByTime"},
        {"job copies", &copiesByJob, 3, -1, "", "i|i|i|i|i|i|i|i|b|b|b|i|", "ArchFileCopyByJob"},
        {"job copy file types", &typesOnCopy, 3, -1, "", "i|i|i|i|i|b|", "ArchFileTypeOnCopyByJob"},
        {"mysql instance logs", &mysqlInstanceLogs, 3, -1, "", "i|i|i|u8193|i|i|i|i|i|i|i|",
         "ArchGetMySQLLogArchFilesByTimeAndInstance"},
        {"chunks of a job", &chunksOfJob, 2, -1, "", "i|i|i|i|i|i|b|i|i|b|b|i|i|i|i|i|b|b|b|b|", "ArchChunkByJob"},
        {"volumes of a job", &volumesOfJob, 2, -1, "", "i|i|i|i|s257|s257|i|i|", "ArchVolumeByJob"},
        {"volumes of an auxiliary-copy job", &volumesOfAuxCopyJob, 2, -1, "", "i|i|i|i|s257|s257|i|i|",
         "ArchVolumeByAuxCopyJob"},
        {"medium has chunks", &mediumHasChunk, 2, -1, "", "i|", "ArchMediaHasChunkForApp"},
        {"media by byte range", &mediaByRange, 3, -1, "",
         "i|s65|s65|i|s33|i|i|s65|s65|i|s65|i|s65|i|s65|i|i|s65|", "ArchFileMediaByOffsetCursor"},
        {"media by job and copy", &mediaByJobCopy, 2, -1, "", "i|u1021|i|u1021|i|i|i|s256|s256|i|i|i|i|u1021|",
         "ArchViewMediaByJobCopy"},
        {"media for a restore", &mediaForRestore, 2, -1, "", "i|u1021|i|u1021|i|i|i|s256|s256|i|i|i|i|u1021|",
         "ArchViewMediaForRestore"},
        {"media of a copy's media groups", &mediaOfCopy, 2, -1, "",
         "i|s256|s256|i|i|i|i|i|i|u1021|i|u1021|i|i|u1021|s256|i|i|i|i|i|i|i|u1021|i|i|i|i|i|i|i|i|i|i|i|",
         "MMS2GetMediaListByMediaGroup"},
        {"restore chain", &restoreChain, 2, -1, "", "i|i|i|i|i|i|", "ArchFileByNameTime"},
        {"exchange by time", &exchangeByTime, 2, -1, "", "i|i|u8193|i|i|i|b|i|i|", "ArchFileByTimeForE2K"},
        {"archive files of a job", &filesOfJob, 2, -1, "", "i|i|i|u8193|i|i|i|i|i|i|i|", "GetArchFileListForJob"},
        {"archive files across instances", &acrossInstance, 2, -1, "", "i|i|i|i|i|i|i|i|i|",
         "ArchFileListAcrossInstance"},
        {"upgrade history", &upgradeHistory, 3, -1, "", "i|s256|s256|i|", "RptGetHXUpgradeHist"},
        {"snapshot job volume", &snapJobVolume, 2, -1, "", "u8193|i|i|i|i|i|i|i|", "ArchGetBCDVolumeForSnapJob"},
        {"index cache media agent", &indexCacheAgent, 2, -1, "", "i|i|s1025|", "MMGetMAWithIndexCache"},
        {"media agent of a volume", &volumeAgent, 2, -1, "",
         "i|s1025|i|i|i|s1025|i|i|i|i|i|i|s129|u513|s257|i|i|i|i|", "MMS2GetMAAndDPForVolume"},
        {"media extended-retention refresh", &mediaExtRetRefresh, 2, -1, "", "i|", "MMS2UpdateMediaExtRetFlag"},
        {"archive file names of a job", &namesOfJob, 3, -1, "", "u8193|", "ArchFileNameByJobId"},
        {"jobs of a subclient", &jobsOfSubclient, 3, -1, "", "i|i|", "ArchJobByApp"},
        {"jobs of an instance", &jobsOfInstance, 3, -1, "", "i|i|i|i|i|i|i|i|", "ArchJobListForInstance"},
        {"last archive file of a cycle", &lastOfCycle, 2, -1, "", "i|i|i|i|i|u8193|i|i|i|i|",
         "ArchGetLastAfileOfCycle"},
        {"last backup job of an instance on a copy", &lastBackupJob, 2, -1, "", "i|i|i|i|i|i|",
         "ArchGetLastBackupJobForInstanceAndCopy"},
        {"archive files in a dedup store", &afilesInStore, 2, -1, "", "i|i|i|", "ArchFileByAppAndSIDBStore"},
        {"mount path states of a copy", &mountPathStates, 2, -1, "", "i|i|i|", "MMGetListOfMountPathStatusForCopy"},
        {"extended retention rules", &extendedRules, 1, -1, "copyId = ?AND retentionRule = ?", "i|i|i|b|b|b|b|i|i|",
         "ArchAgingRuleExtended"},
        {"extended rules replacement", &extendedRulesUpdate, 2, -1, "", "i|", "ArchAgingRuleExtendedUpdate"},
        {"utc to client local time", &utcToClientLocal, 3, -1, "", "i|", "ArchGetUTCToClientLocal"},
        {"client local time to utc", &clientLocalToUtc, 3, -1, "", "i|", "ArchGetClientLocalToUTC"},
        {"selective copy calendar", &selectiveCopy, 1, -1, "copyId = ?", "i|i|i|i|b|b|b|b|", "ArchSelectiveCopy"},
        {"selective copies", &copySelective, 3, -1, "", "i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|", "ArchCopySelective"},
        {"custom calendar", &calendar, 1, 0, "id = ?", "i|s2049|i|i|i|i|i|i|i|i|i|s65|", "APP_CustomCalendar"},
        {"period step forward", &incrementPeriod, 2, -1, "", "b|", "ArchIncrementPeriod"},
        {"custom period start", &customPeriodStart, 2, -1, "", "b|", "ArchGetCustomCalPeriodStart"},
        {"custom month step", &monthlyIncrement, 3, -1, "", "i|i|i|", "ArchMonthlyIncrement"},
        {"next scheduled run", &nextScheduleRun, 2, -1, "", "i|", "TM_GetNextScheduleRunTime"},
        {"job copy deletion", &deleteJobCopy, 2, -1, "", "i|", "DeleteBackupByJobCopy"},
        {"job allowed for copy", &allowJobForCopy, 2, -1, "", "i|", "ArchAllowJobForCopy"},
        {"job in last full cycle", &jobInLastCycle, 3, -1, "", "i|i|i|i|i|i|", "ArchIsJobInLastCycle"},
        {"job selection for secondary copies", &auxCopySelection, 2, -1, "", "i|i|i|i|i|i|", "SelectJobForAuxCopy"},
        {"to-be-copied candidates", &toBeCopiedCandidates, 2, -1, "", "i|i|i|i|i|i|i|", "UpdateToBeCopiedJobs"},
        {"to-be-copied pick", &toBeCopiedAdd, 2, -1, "", "i|", "AddJobDataStatsForAuxCopy"},
        {"job data statistics of a job", &jobDataStatsCreate, 2, -1, "", "i|", "ArchJobDataStatsCreate"},
        {"linked jobs of picks", &linkedForAuxCopy, 2, -1, "", "i|", "SelectLinkedJobsForAuxCopy"},
        {"copies by copy level", &copyLevelOrder, 3, -1, "", "i|i|i|i|i|i|i|i|i|i|i|i|i|", "ArchCopyOrderByCopyLevel"},
        {"job links", &jobLinks, 1, -1, "quadrelId = ?AND parentJobId = ?AND childJobId = ?", "i|i|i|i|i|i|i|",
         "JMJobDataLink"},
        {"administrative job statistics", &adminJobStats, 1, -1, "jobId = ?AND quadrelId = ?",
         "i|i|i|b|b|i|s|i|i|i|i|i|s|s|i|s|b|b|b|i|s257|i|i|i|s511|i|i|i|i|i|i|b|i|i|i|b|b|b|b|i|i|b|b|b|i|i|i|i|s|b|",
         "JMAdminJobStatsTable"},
        {"extended-retention fulls", &extendedFulls, 3, -1, "", "i|i|i|i|i|i|", "ArchExtFullByAppCopy"},
        {"job copy information", &jobCopyInfo, 2, -1, "", "i|", "ArchJobCopyInfoInsert"},
        {"copied marks", &copiedMarks, 2, -1, "", "i|", "MarkCopiedJobCopies"},
        {"archive check by job", &checkByJob, 2, -1, "", "i|i|", "SetArchCheckStatusByJob"},
        {"archive check by medium", &checkByMedia, 2, -1, "", "i|", "SetArchCheckStatusByMedia"},
        {"archive check status", &checkStatus, 2, -1, "", "i|", "UpdateArchCheckStatus"},
        {"archive check of running jobs", &checkRunning, 2, -1, "", "i|", "UpdateArchCheckStatusForRunningJobs"},
        {"to-be-verified jobs by time", &checkByTime, 2, -1, "", "i|", "ArchSetToBeVerifiedJobsByTime"},
        {"job selected for archive check", &checkSelect, 2, -1, "", "i|", "SelectJobForArchCheck"},
        {"expired archive checks", &checkExpired, 2, -1, "", "i|", "ArchCheckExpired"},
        {"copy associations", &copyToApp, 1, -1, "", "i|i|i|i|i|i|i|i|i|", "ArchCopyToApp"},
        {"copy association list", &copyToAppInsert, 3, -1, "", "s257|s257|s|s|s|s|s|s|i|i|i|",
         "ArchCopyToAppInsertCursor"},
        {"copy association document", &copyToAppInsertXml, 2, -1, "", "s257|s257|s|s|s|s|s|s|i|i|i|",
         "ArchCopyToAppInsertXML"},
        {"copy association removal", &copyToAppDelete, 2, -1, "", "i|", "ArchCopyToAppDelete"},
        {"copy association change", &copyToAppModify, 2, -1, "", "s101|i|", "ArchCopyToAppModify"},
        {"job data statistics", &jobDataStats, 1, -1, "jobId = ?AND archGrpCopyId = ?AND dataType = ?AND quadrelId = ?",
         "i|i|i|i|i|i|i|i|i|i|b|i|i|b|b|b|b|b|b|b|i|b|i|b|", "JMJobDataStats"},
        {"extended job copies", &jobCopyExtended, 1, -1, "jobId = ?AND copyId = ?AND dataType = ?AND quadrelId = ?",
         "i|i|i|i|i|i|i|i|i|i|i|i|i|s256|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|", "ArchJobCopyExtended"},
        {"job copies to be aged", &jobCopyToBeAged, 1, -1, "jobId = ?AND copyId = ?AND dataType = ?AND quadrelId = ?",
         "i|i|i|i|i|", "ArchJobCopyToBeAged"},
        {"pin jobs on a copy", &pinJobs, 2, -1, "", "i|", "ArchPinJobsOnCopy"},
        {"unage jobs", &unageJobs, 2, -1, "", "i|s1025|s|", "ArchUnageJobs"},
        {"delayed pruning pass", &pruneDelayedMag, 2, -1, "", "b|b|i|i|", "PruneDelayedMag"},
        {"primary copy promotion permission", &promotionPermission, 2, -1, "", "i|i|u1021|u577|",
         "PrimaryCopyPromotionSecurityCheck"},
        {"uncopied work of a primary copy change", &canChangePrimary, 3, -1, "", "i|", "ArchCanChangePrimaryCopy"},
        {"subclients without their last cycle", &appsWithoutLastCycle, 3, -1, "", "i|i|i|", "ArchAppNoLastCycle"},
        {"subclient data path reset", &dataPathReset, 3, -1, "", "i|", "ArchResetSCDataPathFlagForAllApps"},
        {"to-be-copied backups disallowed", &disallowCopy, 2, -1, "", "i|", "ArchDisallowCopyByCopyID"},
        {"data-set aging", &ageDataSetMembers, 2, -1, "", "i|i|", "ArchAgeDataSetMembers"},
        {"stream readers", &streamReaders, 1, -1, "JobId = ?AND StreamReaderId = ?AND DestCopyId = ?",
         "i|s129|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|b|b|i|", "ArchJobStreamStatus"},
        {"new stream readers", &newReaders, 2, -1, "", "i|i|", "AMChunkReplicateCreateNewReaders"},
        {"stream reader for reservation", &readerAvailable, 2, -1, "", "i|i|",
         "ArchChunkToReplicateIsReaderAvailableForReservation"},
        {"stream reader information", &readerInfo, 2, -1, "",
         "i|i|i|u257|i|u257|i|i|i|i|u1021|i|i|i|i|i|i|i|u257|i|i|i|u1021|i|i|i|i|i|i|i|i|i|i|i|i|i|",
         "AMChunkReplicateGetReaders"},
        {"unreserved stream readers", &unreservedReaders, 2, -1, "", "i|i|", "AMChunkReplicateRemoveUnreservedReaders"},
        {"destination copy key", &saveEncKey, 2, -1, "", "i|", "ArchSaveEncKey"},
        {"dedup recovery counts", &recoveryCounts, 2, -1, "", "", "IdxSIDBRecoveryHistoryAddCounts"},
        {"default schedule entity", &scheduleEntity, 2, -1, "", "", "TM_AddEntityToTask"},
        {"file-system agent type", &fsAppType, 2, -1, "", "i|i|", "AppGetFSAppTypeByClientId"},
        {"policy clone", &policyClone, 2, -1, "", "i|i|", "ArchGroupClone"},
        {"copy streams", &copyStreams, 2, -1, "", "i|", "ArchStreamCreate"},
        {"transitive copy", &transitiveCopy, 2, -1, "", "i|i|", "ArchTransitiveCopyCreate"},
        {"partially copied jobs of a copy", &partialJobs, 2, -1, "", "i|", "ArchCheckSourceCopyHasPartialJobs"},
        {"array replica pairs", &replicaPairs, 1, 0, "ReplicaPairId = ?", "i|i|i|i|b|i|i|u1021|", "SMArrayReplicaPairs"},
        {"backup copy fallen behind alert", &fallenBehindAlert, 2, -1, "", "", "ArchSetBackupCopyFallenBehindInfo"},
        {"policy or copy deletion verdict", &deletionVerdict, 2, -1, "", "i|i|i|s|s|s|", "ArchCanDeletePolicyOrCopy"},
        {"policy or copy deletion", &policyOrCopyDeletion, 2, -1, "", "i|i|s1025|i|i|i|i|", "ArchGroupCopyDelete"},
        {"copy tied to a global dedup policy", &globalDedupTie, 2, -1, "", "i|", "ArchCopyUseGlobalDedupe"},
        {"first snapshot copy precedence", &snapshotPrecedence, 3, -1, "", "i|i|", "ArchAdjustNewSnapshotCopyPrecendence"},
        {"replication destination copies", &replicationCopies, 2, -1, "",
         "i|i|s1025|s1025|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|", "ArchGetCopyProperties"},
        {"most recent fulls for a copy", &latestFulls, 2, -1, "", "i|", "SelectLastFullForAuxCopy"},
        {"repopulation required", &repopulateRequired, 2, -1, "", "i|i|", "ArchChunkToReplicateIsRepopulateRequired"},
        {"copies with jobs to copy", &hasToBeCopiedJobs, 2, -1, "", "i|i|i|s577|s257|", "ArchHasToBeCopiedJobs"},
        {"batched selection state", &selectionBatches, 1, -1, "archGroupID = ?AND destCopyId = ?AND AuxCopyJobId = ?",
         "i|i|b|b|i|i|", "ArchAddToBeCopiedAfilesBatchDetails"},
        {"replication work", &chunksToReplicate, 1, -1,
         "AdminJobId = ?AND ArchChunkId = ?AND ChunkQuadrelId = ?AND ArchFileId = ?AND QuadrelId = ?AND DestCopyId = ?",
         "i|i|i|i|b|i|i|i|i|i|i|i|i|b|b|b|b|b|b|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|b|b|s115|s1025|i|i|i|i|i|",
         "ArchChunkToReplicate"},
        {"replication work insert", &chunksToReplicateInsert, 2, -1, "", "i|i|i|", "ArchChunkToReplicateInsert"},
        {"replication work segments", &chunksToReplicateSegment, 2, -1, "", "i|s1025|i|",
         "ArchChunkToReplicateSegment"},
        {"failed chunk report", &failedChunkReport, 2, -1, "", "i|s2049|s257|u513|i|u4097|u577|u257|u1021|s1025|",
         "ArchChunkToReplicateHandleFailedReportStatus"},
        {"replication job status", &replicationJobStatus, 2, -1, "", "i|i|i|i|i|", "ArchChunkToReplicateGetJobStatus"},
        {"spool copy pruning", &spoolPruning, 2, -1, "", "i|", "ArchPruneSpoolCopies"},
        {"next chunks of a reader", &nextChunks, 2, -1, "",
         "i|i|i|i|i|i|i|b|i|i|i|i|i|i|i|i|i|b|b|b|b|i|i|i|i|i|i|b|b|s115|i|b|b|i|i|i|i|b|i|i|",
         "AMChunkReplicateGetNextChunks"},
        {"dedup store sealing", &startNewStore, 2, -1, "", "i|i|s257|i|s257|i|i|", "ArchCopyStartNewSIDBStore"},
        {"dedup store configuration", &configureDedupStore, 2, -1, "", "i|i|i|i|i|i|u4097|",
         "MMS2ConfigureSIDBStoreAndSubStoreInfo"},
        {"archive files to copy", &afilesToCopy, 1, -1, "auxCopyJobId = ?AND destCopyId = ?AND archFileId = ?AND quadrelId = ?",
         "i|i|i|i|i|i|", "ArchToBeCopiedAfile"},
        {"archive files to copy", &afilesToCopy, 1, -1,
         "auxCopyJobId = ?AND destCopyId = ?AND archFileId = ?AND quadrelId = ?", "i|i|i|i|i|i|", "ArchToBeCopiedAfile"},
        {"archive-file selection", &afileSelection, 2, -1, "", "i|i|u4097|i|", "AddToBeCopiedAfilesByCopy"},
        {"batched archive-file selection", &afileBatchSelection, 2, -1, "", "i|i|u4097|i|",
         "AddToBeCopiedAfilesByCopyInBatches"},
        {"replication job progress", &jobProgress, 2, -1, "", "s|u257|i|i|i|u257|b|b|b|",
         "ArchChunkToReplicateGetJobProgress"},
        {"replication stream progress", &jobStreamProgress, 2, -1, "", "i|i|i|i|i|i|i|b|b|b|",
         "AMChunkReplicateGetJobStreamProgress"},
        {"verification job status", &verificationJobStatus, 2, -1, "", "i|i|i|", "ArchChunkToVerify2GetJobStatus"},
        {"verification job progress", &verificationJobProgress, 2, -1, "", "b|b|b|",
         "ArchChunkToVerify2GetJobProgress"},
        {"dedup-database verification agents", &ddbVerificationAgents, 2, -1, "", "i|i|i|i|",
         "ArchChunkToVerifyPopulateMAsForDDBDataVerification"},
        {"cloud library of a store", &storeCloudLibrary, 2, -1, "", "i|i|i|i|", "IsCloudLibraryConfiguredOnStore"},
        {"verification copies", &verificationCopies, 2, -1, "",
         "i|i|s1025|s1025|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|", "ArchChunktoVerify2CopyProperties"},
        {"verification work insert", &verificationWorkInsert, 2, -1, "", "i|i|", "ArchChunkToVerify2Insert"},
        {"verification work segments", &verificationWorkSegments, 2, -1, "", "i|s1025|i|",
         "ArchChunkToVerify2Segment"},
        {"recovery copies", &recoveryCopies, 2, -1, "", "i|i|s1025|s1025|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|",
         "ArchChunktoRecoverDDBCopyProperties"},
        {"recovery work insert", &recoveryWorkInsert, 2, -1, "", "i|i|", "ArchChunkToRecoverDDBInsert"},
        {"recovery work segments", &recoveryWorkSegments, 2, -1, "", "i|s1025|i|", "ArchChunkToRecoverDDBSegment"},
        {"recovery job status", &recoveryJobStatus, 2, -1, "", "i|i|i|", "ArchChunkToRecoverDDBGetJobStatus"},
        {"recovery job progress", &recoveryJobProgress, 2, -1, "", "b|b|b|", "ArchChunkToRecoverDDBGetJobProgress"},
        {"orphan chunk pruning", &orphanChunkPruning, 2, -1, "", "i|", "ArchChunkToVerifyIsOrphanChunkPruningAllowed"},
        {"new verification readers", &verifyReaders, 2, -1, "", "i|i|", "AMChunkVerifyCreateNewReaders"},
        {"new verification streams", &verifyStreams, 2, -1, "", "i|i|", "AMChunkVerify2CreateNewStream"},
        {"verification reader information", &verifyReaderInfo, 2, -1, "",
         "i|i|i|u257|i|u257|i|i|i|i|u1021|i|i|i|i|i|i|u257|i|i|i|u1021|i|i|i|i|i|i|i|i|i|i|i|i|",
         "AMChunkVerifyGetReaders"},
        {"verification next chunks", &verifyNextChunks, 2, -1, "",
         "i|i|i|i|i|i|i|b|i|i|i|i|i|i|i|i|i|b|b|b|b|i|i|i|i|i|i|b|b|s115|i|b|b|i|i|i|i|b|",
         "AMChunkVerifyGetNextChunks"},
        {"unreserved verification readers", &verifyUnreservedReaders, 2, -1, "", "i|i|",
         "AMChunkVerifyRemoveUnreservedReaders"},
        {"verification reader for reservation", &verifyReaderAvailable, 2, -1, "", "i|i|",
         "ArchChunkToVerify2IsReaderAvailableForReservation"},
        {"verification repopulation required", &verifyRepopulateRequired, 2, -1, "", "i|i|",
         "ArchChunkToVerify2IsRepopulateRequired"},
        {"new synthetic-full readers", &sfReaders, 2, -1, "", "i|i|", "AMChunkSynFullCreateNewReaders"},
        {"synthetic-full reader information", &sfReaderInfo, 2, -1, "",
         "i|i|i|u257|i|u257|i|i|i|i|u1021|i|i|i|i|i|i|u257|i|i|i|u1021|i|i|i|i|i|i|i|i|i|i|i|i|",
         "AMChunkSynFullGetReaders"},
        {"synthetic-full next chunks", &sfNextChunks, 2, -1, "",
         "i|i|i|i|i|i|i|b|i|i|i|i|i|i|i|i|i|b|b|b|b|i|i|i|i|i|i|b|b|u513|i|b|b|i|i|i|i|b|",
         "AMChunkSynFullGetNextChunks"},
        {"unreserved synthetic-full readers", &sfUnreservedReaders, 2, -1, "", "i|i|",
         "AMChunkSynFullRemoveUnreservedReaders"},
        {"synthetic-full reader for reservation", &sfReaderAvailable, 2, -1, "", "i|i|",
         "ArchChunkToSFIsReaderAvailableForReservation"},
        {"verified chunk report", &verifiedChunk, 2, -1, "", "i|s2049|b|b|",
         "ArchChunkToVerify2HandleSuccessReportStatus"},
        {"failed chunk report", &unverifiedChunk, 2, -1, "", "i|s2049|s257|u513|i|u4097|u577|u257|u1021|s1025|",
         "ArchChunkToVerify2HandleFailedReportStatus"},
        {"reader chunk report", &readerChunks, 2, -1, "", "i|s2049|s257|u513|i|u4097|u577|u257|u1021|s1025|b|",
         "ArchChunkToVerify2HandleReportStatus"},
        {"store verify time", &storeVerifyTime, 2, -1, "", "i|", "ArchChunkToVerifyUpdateVerifyTimeOnStore"},
        {"store orphan chunk mark", &storeOrphanChunksListed, 2, -1, "", "i|", "ArchChunkToVerifyUpdateOCLFlag"},
        {"silo chunks", &siloChunks, 2, -1, "", "i|s513|i|i|u4097|s1025|s2049|i|s113|b|i|", "ArchGetSiloChunksByCopy"},
        {"silo volume migrated", &siloVolumeMigrated, 2, -1, "", "i|", "ArchSetSiloVolumeMigrated"},
        {"access path logins", &accessPathLogins, 3, -1, "", "i|s1025|s1025|s2049|", "IdxAccessPathLogins"},
        {"new recovery readers", &recoverReaders, 2, -1, "", "i|i|", "AMChunkRecoverDDBCreateNewReaders"},
        {"unreserved recovery readers", &recoverUnreservedReaders, 2, -1, "", "i|i|",
         "AMChunkRecoverDDBRemoveUnreservedReaders"},
        {"recovery reader for reservation", &recoverReaderAvailable, 2, -1, "", "i|i|",
         "ArchChunkToRecoverDDBIsReaderAvailableForReservation"},
        {"recovery reader information", &recoverReaderInfo, 2, -1, "",
         "i|i|i|u257|i|u257|i|i|i|i|u1021|i|i|i|i|i|i|u257|i|i|i|u1021|i|i|i|i|i|i|i|i|i|i|i|i|",
         "AMChunkRecoverDDBGetReaders"},
        {"recovery next volume range", &recoverNextChunks, 2, -1, "", "i|b|b|b|i|i|b|i|b|b|b|i|",
         "AMChunkRecoverDDBGetNextChunks"},
        {"recovery volume report", &recoverVolumeReport, 2, -1, "",
         "i|s2049|s257|u513|i|u4097|u577|u257|u1021|s1025|b|", "ArchChunkToRecoverDDBHandleReportStatus"},
        {"orphan chunk pruning", &orphanChunkPruning, 2, -1, "", "i|",
         "ArchChunkToVerifyIsOrphanChunkPruningAllowed"},
        {"synthetic-full copies", &sfCopies, 2, -1, "",
         "i|i|s1025|s1025|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|", "ArchChunkToSFCopyProperties"},
        {"synthetic-full work insert", &sfWorkInsert, 2, -1, "", "i|i|", "ArchChunkToSFInsert"},
        {"synthetic-full work segments", &sfWorkSegments, 2, -1, "", "i|s1025|i|", "ArchChunkToSFSegment"},
        {"synthetic-full failed chunk", &sfFailedChunk, 2, -1, "",
         "i|s2049|s257|u513|i|u4097|u577|u257|u1021|s1025|", "ArchChunkToSFHandleFailedReportStatus"},
        {"synthetic-full job status", &sfJobStatus, 2, -1, "", "i|i|i|", "ArchChunkToSFGetJobStatus"},
        {"synthetic-full job progress", &sfJobProgress, 2, -1, "", "b|b|b|", "ArchChunkToSFGetJobProgress"},
        {"synthetic-full copy check", &sfCopyInfo, 2, -1, "", "i|i|s|", "ArchChunkToSFPopulateCopyInfo"},
        {"media refresh settings", &mediaRefreshProp, 1, -1, "copyId = ?", "i|i|i|i|i|i|", "ArchCopyMediaRefreshProp"},
        {"media refresh copies", &mediaRefreshCopies, 2, -1, "",
         "i|i|s1025|s1025|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|", "ArchGetMediaRefreshCopyProperties"},
        {"media refresh qualification", &mediaRefreshQualify, 2, -1, "", "", "ArchMediaRefreshingQualifyMedia"},
        {"media refresh archive-file copies", &mediaRefreshAddFiles, 2, -1, "", "i|i|s257|",
         "ArchMediaRefreshingAddArchFileCopy"},
        {"media refresh work insert", &mediaRefreshInsert, 2, -1, "", "i|i|i|", "ArchChunkToMediaRefreshInsert"},
        {"media refresh lent media", &mediaRefreshLend, 2, -1, "", "i|", "ArchMediaRefreshingMoveActiveMedia"},
        {"media refresh media given back", &mediaRefreshGiveBack, 2, -1, "", "i|",
         "ArchMediaRefreshingMoveRefreshedMedia"},
        {"media refresh moved chunks", &mediaRefreshMoveChunks, 2, -1, "", "i|s1025|",
         "ArchChunkToMediaRefreshMoveRefreshedChunks"},
        {"pipeline job list", &pipelineJobList, 1, -1, "", "i|i|i|i|", "ArchPipelineJobList"},
        {"content index pruning marks", &contentIndexingAged, 1, -1, "", "i|i|i|i|i|i|i|i|",
         "ArchContentIndexingAged"},
        {"subclient data deletion", &deleteBackupByApp, 2, -1, "", "i|", "DeleteBackupByAppId"},
        {"FLA index pruning marks", &flaIndexingAge, 2, -1, "", "i|", "ArchFLAIndexingAgeBulk"},
        {"archive-file prune list", &pruneArchiveFiles, 2, -1, "", "i|s1025|", "ArchDeleteArchiveFiles"},
    };
    for (const RowFacts& f : facts) {
        EXPECT_EQ(f.row->getHeaderType(), f.headerType) << f.name;
        EXPECT_EQ(f.row->getSerialColNum(), f.serialColNum) << f.name;
        EXPECT_EQ(f.row->getPrimaryWhere(), f.primaryWhere) << f.name;
        if (f.structDef) {
            EXPECT_EQ(f.row->getStructDef(), f.structDef) << f.name;
        }
        EXPECT_EQ(f.row->getTableName(), f.table) << f.name;
        EXPECT_TRUE(f.row->isGeneratedRow()) << f.name;
        EXPECT_EQ(f.row->getPrimaryData().size(), f.row->keyList().size()) << f.name;
    }
    EXPECT_EQ(rule.getForeignKeyMap(),
              (std::map<std::string, std::map<std::string, std::string>>{{"archGroupCopy", {{"copyId", "id"}}}}));
    EXPECT_EQ(copy.getForeignKeyMap().size(), 3u);
    EXPECT_EQ(copyToApp.getForeignKeyMap(),
              (std::map<std::string, std::map<std::string, std::string>>{{"archGroupCopy", {{"copyId", "id"}}}}));
    EXPECT_EQ(copy.getColumnName(3), "name");
    EXPECT_EQ(copy.getData().size(), 43u);
    EXPECT_EQ(copy.getData()[8]->getDataType(), 4);  // startTime, a time column, is a 64-bit cell
    ArchCompanyEncProperties_t2 company;
    EXPECT_EQ(company.getForeignKeyMap(), (std::map<std::string, std::map<std::string, std::string>>{
                                              {"ArchEncKeyProvider", {{"KeyProviderId", "KeyProviderId"}}}}));
    EXPECT_EQ(company.getData()[6]->getDataType(), 4);  // LastValidatedTime
    EXPECT_EQ(dedup.getForeignKeyMap(),
              (std::map<std::string, std::map<std::string, std::string>>{
                  {"archFileCopy", {{"archFileId", "archFileId"}, {"quadrelId", "quadrelId"}, {"archCopyId", "archCopyId"}}}}));
    EXPECT_EQ(instanceProp.getForeignKeyMap(), (std::map<std::string, std::map<std::string, std::string>>{
                                                   {"APP_InstanceName", {{"componentNameId", "id"}}}}));
    EXPECT_EQ(jobDataStats.getForeignKeyMap(), (std::map<std::string, std::map<std::string, std::string>>{
                                                   {"JMJobStats", {{"jobId", "jobId"}, {"quadrelId", "quadrelId"}}}}));
    EXPECT_TRUE(jobCopyExtended.getForeignKeyMap().empty());
}

TEST(Family, StaticsAreFilledOnceAcrossThreads) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] {
            for (int j = 0; j < 50; ++j) ArchFileCopy_t2 row;
        });
    for (auto& t : threads) t.join();
    ArchFileCopy_t2 another;
    EXPECT_EQ(ArchFileCopy_t2::m_staticColumnVec.size(), another.getData().size());
}

TEST(Family, FreshRecordsHoldTheirDefaults) {
    ArchAgingRule_t rule;
    const int* numbers = &rule.copyId;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(numbers[i], 0) << i;
    ArchGroupCopy_t copy;
    EXPECT_EQ(copy.id, 0);
    EXPECT_EQ(copy.extendedFlags, 0);
    EXPECT_STREQ(copy.name, "");
    EXPECT_STREQ(copy.DDBLimitExtensionTimeStampEncrypted, "");
    EXPECT_EQ(copy.description, nullptr);
    ArchChunkByAfileCopy_t chunk;
    EXPECT_STREQ(chunk.barcode, "");
}

TEST(Family, RecordsCopyOwnedTextsDeeplyAndArraysBounded) {
    ArchGroupCopy_t source;
    source.id = 4;
    source.description = strdup("first copy");
    std::string longName(300, 'n');
    std::memcpy(source.name, longName.data(), sizeof source.name);  // no terminator inside the array
    ArchGroupCopy_t copy(source);
    EXPECT_EQ(copy.id, 4);
    EXPECT_EQ(std::strlen(copy.name), 256u);
    ASSERT_NE(copy.description, nullptr);
    EXPECT_NE(copy.description, source.description);
    std::free(source.description);
    source.description = nullptr;
    EXPECT_STREQ(copy.description, "first copy");

    copy = source;  // a null text stays null
    EXPECT_EQ(copy.description, nullptr);
    copy = copy;
    EXPECT_EQ(copy.id, 4);
}

class FamilyOnCatalog : public zk::test::CatalogTest {};

TEST_F(FamilyOnCatalog, AgingRuleEndToEnd) {
    DBtran tran(false);
    ASSERT_EQ(tran.startTran(), 0);
    ArchAgingRule rule(&tran);
    EXPECT_EQ(rule.getTran(), &tran);
    EXPECT_STREQ(rule.getTableName(), "archAgingRule");
    ArchAgingRule_t rec;
    rec.copyId = 12;
    rec.retentionDays = -1;
    rec.weekStart = 5;
    rec.monthStart = 1;
    rule.setValues(&rec);
    ASSERT_EQ(rule.rowInsert(true), 0);
    rule.setWhere("copyId = %d", 12);
    ASSERT_EQ(rule.rowUpdate("flags = flags | %d", 2), 0);
    ASSERT_EQ(tran.commitTran(false), 0);

    ArchAgingRule reader(nullptr);
    EXPECT_EQ(reader.getTran(), nullptr);
    reader.setIsolationType(4);
    reader.setWhere("copyId = %d", 12);
    ASSERT_EQ(getOneRow(&reader, false, -1, 0), 0);
    const ArchAgingRule_t* got = reader.getDataPtr();
    EXPECT_EQ(got->retentionDays, -1);
    EXPECT_EQ(got->flags, 2);
    EXPECT_EQ(got->weekStart, 5);
    reader.setWhere("CopyID = %d", 13);  // column names match without regard to case
    EXPECT_EQ(getOneRow(&reader, false, -1, 0), 100);
    reader.setWhere("copyId = %d", 12);
    EXPECT_EQ(reader.rowDelete(), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archAgingRule"), 0);
}

TEST_F(FamilyOnCatalog, TextModeWrapperHasNoRowAndPrintsProcedureInputs) {
    DBtable::b_newDBBase = false;
    ArchFileByName byName(nullptr);
    EXPECT_EQ(byName.getRow(), nullptr);
    byName.setValues("f'1", 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_FALSE(byName.hasBoundInputs());
    EXPECT_EQ(byName.getCallText(), "archFileByName 'f''1',1,2,3,4,5,6,7,8");

    DBtable::b_newDBBase = true;
    ArchFileByName bound(nullptr);
    ASSERT_NE(bound.getRow(), nullptr);
    bound.setValues("f'1", 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_TRUE(bound.hasBoundInputs());
    EXPECT_EQ(bound.getCallInputs(), byName.getCallInputs());

    ArchSourceCopyList list(nullptr);  // cells of the caller's own: the call passes them
    list.setZKDBValues(new ZKDBInt(7));
    EXPECT_TRUE(list.hasBoundInputs());
    EXPECT_EQ(list.getCallInputs(), (zk::db::DBRowValues{7LL}));
}

TEST_F(FamilyOnCatalog, CursorPrintsItsInputsIntoOneStatement) {
    ArchChunkByAfileCopy chunks(nullptr);
    chunks.setValues(1, 2, 2147483647, 0);
    EXPECT_EQ(chunks.getCallInputs(), (zk::db::DBRowValues{1LL, 2LL, 2147483647LL, 0LL}));
    int state = 0;
    int rc = getNextRow(&chunks, &state, -1, 0);
    EXPECT_EQ(rc, 100) << chunks.getErrorStr(rc);
}

TEST_F(FamilyOnCatalog, TextModePrintsAnEmptyTextAsTwoQuotes) {
    DBtable::b_newDBBase = false;
    MMS2GetMAAndDPForVolume volume(nullptr);
    volume.setValues(77, 0, 900, 0, 0, 0, 0, 0, "");
    EXPECT_EQ(volume.getCallText(), "MMS2GetMAAndDPForVolume 77,0,900,0,0,0,0,0,''");
    GetArchFileListForJob files(nullptr);
    files.setValues(7, 2, 0, "2, 6");
    EXPECT_EQ(files.getCallText(), "GetArchFileListForJob 7,2,0,'2, 6'");
    DBtable::b_newDBBase = true;
}
