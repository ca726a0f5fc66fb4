// The shared catalogue families: what differs per family, as the generated
// row, wrapper and class-wide description show it.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "Db/Tbl/archGroupCopy.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archFile.h"
#include "Db/Proc/archFileByName.h"
#include "Db/Tbl/archFileCopy.h"
#include "Db/Tbl/archChunk.h"
#include "Db/Tbl/archChunkMapping.h"
#include "Db/Cursor/archChunkByAfileCopy.h"
#include "Db/Proc/archSourceCopyList.h"
#include "Db/Proc/ArchDecrementPeriod.h"
#include "Db/Tbl/archStream.h"
#include "Db/Tbl/archPipeline.h"
#include "Db/Tbl/archPipeConfig.h"
#include "Db/Tbl/archTask.h"
#include "Db/Tbl/ArchDeferredCatalogProp.h"
#include "Db/Tbl/archMaterializeSnapshotProp.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/IdxSIDBStore.h"
#include "Db/Tbl/IdxSIDBSubStore.h"
#include "support/FamilyFacts.h"
#include "support/TestCatalog.h"

namespace {

using zk::test::familyFacts;
using zk::test::FamilyCase;

// A row has to agree with itself. The type string holds one code per column, in the order of the
// column list, with a bar after the last code too: in archGroup the third column, name, goes with
// u577. A where text has as many ? marks as the string after it has numbers, and these are column
// positions counted from 0: "0,2" in archFile picks id and quadrelId, "0,29" in JMJobInfo picks
// jobId and quadrelId. A column inserted in the middle moves the later positions, so list, codes
// and positions must change together.
const FamilyCase kFamilies[] = {
    {&familyFacts<ArchGroupCopy_t2, ArchGroupCopy>, &zkfam::ArchGroupCopy_family, "archGroupCopy", "ArchGroupCopy", 1,
     "id, archGroupId, copy, name, flags, maxMultiplex, isActive, type, startTime, waitForIfOffline, waitForIfBusy, archCheckStartTime, origQDquadrelID, origQDarchCopyId, sourceCopyId, delayedDays, maxStreamNum, archCheckValidPeriod, calendarId, SIDBStoreId, encType, encKeyLen, isSnapCopy, isMirrorCopy, NWWriteSpeed, SIDBSnapIntervalHours, siloAppId, nDataInstance, description, dedupeFlags, blockCacheValidDays, nSiloStreams, silosInCache, siloRestoreMAClientId, siloRestoreClientId, sealStoreTaskId, extendedFlags, destMediaCopyId, maxCacheDBSizeMB, DDBLimitExtensionTimeStamp, DDBLimitExtensionTimeStampEncrypted, archCheckValidPeriodType, endTime",
     "i|i|i|u257|i|i|i|i|x|i|i|x|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|u|i|i|i|i|i|i|i|b|i|i|i|s2049|i|x|",
     "id = ?", "0", 0, "APP_CustomCalendar(calendarId=id) archGroup(archGroupId=id) archTask(sealStoreTaskId=id)", "id", "1.66.54.5"},
    {&familyFacts<ArchGroup_t2, ArchGroup>, &zkfam::ArchGroup_family, "archGroup", "ArchGroup", 1,
     "id, defaultCopy, name, description, maxStreams, type, incrSP, origQDquadrelID, origQDarchGroupId, defaultSnapCopy, SIBlockSizeKB, AuxCopyAlertGB, AuxCopyAlertDays, flags, mediaPassword, TimeZoneType, TimeZone, SubclientExtensionTimeStamp, SubclientExtensionTimeStampEncrypted, logSP",
     "i|i|u577|u|i|i|i|i|i|i|i|i|i|i|s2049|i|s256|i|s2049|i|",
     "id = ?", "0", 0, "", "id", "1.49.66.4"},
    {&familyFacts<ArchFile_t2, ArchFile>, &zkfam::ArchFile_family, "archFile", "ArchFile", 1,
     "id, name, quadrelId, archGroupId, objName1, flags, appId, fileType, cTime, jobId, backupLevel, isValid, cloudId, contentIndexTime, nPushedItems",
     "i|u8193|i|i|s2049|i|i|i|i|i|i|i|i|i|i|",
     "id = ?AND quadrelId = ?", "0,2", 0, "archGroup(archGroupId=id)", "id, quadrelId", "1.55.192.4"},
    {&familyFacts<ArchFileByName_t2, ArchFileByName>, &zkfam::ArchFileByName_family, "archFileByName", "ArchFileByName", 2,
     "r_archFileId, r_jobId, r_quadrelId, r_appId, r_appType, r_creationTime, r_archGroupId, r_archCopyId, r_streamNum, r_mediaGroupId, r_archFileName, r_offSet",
     "i|i|i|i|i|i|i|i|i|i|u8193|b|",
     "", "", -1, "", "", "00010015004200070000", "siiiiiiii", " N'%8',%d,%d,%d,%d,%d,%d,%d,%d"},
    {&familyFacts<ArchFileCopy_t2, ArchFileCopy>, &zkfam::ArchFileCopy_family, "archFileCopy", "ArchFileCopy", 1,
     "archFileId, quadrelId, archCopyId, flags, isValid, streamNum, lastChunkNumber, physicalSize, logicalSize, drivePoolId, encRSA, encKeyType, encKey, modifiedTime, mediaType, agedBy, encKeyId, unCompSize",
     "i|i|i|i|i|i|i|b|b|i|i|i|s1025|x|i|b|i|b|",
     "archFileId = ?AND quadrelId = ?AND archCopyId = ?", "0,1,2", -1, "archFile(archFileId=id,quadrelId=quadrelId) archGroupCopy(archCopyId=id)", "archFileId, quadrelId, archCopyId", "1.40.50.10.6.1"},
    {&familyFacts<ArchChunk_t2, ArchChunk>, &zkfam::ArchChunk_family, "archChunk", "ArchChunk", 1,
     "id, quadrelId, volumeId, fileMarkerNo, createTime, version, cclip, physicalSize, logicalSize, writeTime, flags, modifiedTime, hwEncKey, agedBy, origQDId",
     "b|i|i|i|i|i|s256|b|b|i|i|x|s115|b|i|",
     "id = ?AND quadrelId = ?", "0,1", -1, "MMVolume(volumeId=VolumeId)", "id, quadrelId", "1.37.186.7"},
    {&familyFacts<ArchChunkMapping_t2, ArchChunkMapping>, &zkfam::ArchChunkMapping_family, "archChunkMapping", "ArchChunkMapping", 1,
     "archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalOffset, logicalOffset, physicalSize, logicalSize, flags, modifiedTime, dedupedSize, agedBy, chunkQuadrelId, jobId, unCompSize",
     "b|i|i|i|i|b|b|b|b|i|x|b|b|i|i|b|",
     "archChunkId = ?AND archFileId = ?AND quadrelId = ?AND chunkQuadrelId = ?", "0,1,2,13", -1, "archChunk(archChunkId=id,chunkQuadrelId=quadrelId) archFileCopy(archCopyId=archCopyId,archFileId=archFileId,quadrelId=quadrelId)", "archChunkId, archFileId, quadrelId", "1.20.48.3"},
    {&familyFacts<ArchChunkByAfileCopy_t2, ArchChunkByAfileCopy>, &zkfam::ArchChunkByAfileCopy_family, "archChunkByAfileCopy", "ArchChunkByAfileCopy", 3,
     "mediaGroupId, streamNumber, mediaId, barcode, mediaTypeId, mediaLocation, volumeId, fileMarkerNo, chunkNumber, chunkId, physicalOffset, logicalOffset, physicalSize, logicalSize, chunkQuadrelId",
     "i|i|i|s257|i|i|i|i|i|b|b|b|b|b|i|",
     "", "", -1, "", "", "", "iiii"},
    {&familyFacts<ArchSourceCopyList_t2, ArchSourceCopyList>, &zkfam::ArchSourceCopyList_family, "archSourceCopyList", "ArchSourceCopyList", 2,
     "o_copyId, o_sourceCopyId, o_defaultCopyId, o_archGroupId, o_copyFlags, o_dedupeFlags, o_maxMultiplex, o_isSnapCopy, o_isMirrorCopy, o_SIBlockSize",
     "i|i|i|i|i|i|i|i|i|i|",
     "", "", -1, "", "", "00010005021000050000", "i", "%d"},
    {&familyFacts<ArchDecrementPeriod_t2, ArchDecrementPeriod>, &zkfam::ArchDecrementPeriod_family, "ArchDecrementPeriod", "ArchDecrementPeriod", 2,
     "r_period",
     "b|",
     "", "", -1, "", "", "00010003003600040000", "biii", "%lld,%d,%d,%d"},
    {&familyFacts<ArchStream_t2, ArchStream>, &zkfam::ArchStream_family, "archStream", "ArchStream", 1,
     "archGroupId, archGroupCopyId, stream, mediaGroupId, isActive, lastUsedTime, physicalDataSizeInGB, flags",
     "i|i|i|i|i|i|i|i|",
     "archGroupCopyId = ?AND stream = ?", "1,2", -1, "MMMediaGroup(mediaGroupId=MediaGroupId) archGroupCopy(archGroupCopyId=id)", "archGroupCopyId, stream", "1.28.276.2"},
    {&familyFacts<ArchPipeline_t2, ArchPipeline>, &zkfam::ArchPipeline_family, "archPipeline", "ArchPipeline", 1,
     "id, srcClientId, srcInterface, destClientId, destInterface, useCount_h, useCount_l, isActive, srcIP, destIP, srcGroupId, destGroupId, flags",
     "i|i|s65|i|s65|i|i|i|s65|s65|i|i|i|",
     "id = ?", "0", 0, "", "id", "1.16.42.3"},
    {&familyFacts<ArchPipeConfig_t2, ArchPipeConfig>, &zkfam::ArchPipeConfig_family, "archPipeConfig", "ArchPipeConfig", 1,
     "appNumber, compressWhere, numNWAgents, NWWriteSpeed",
     "i|i|i|i|",
     "appNumber = ?", "0", -1, "", "appNumber", "1.6.304.2"},
    {&familyFacts<ArchTask_t2, ArchTask>, &zkfam::ArchTask_family, "archTask", "ArchTask", 1,
     "id, type, flags, active, periodType, numPeriod, dayNumber, dataSizeGB, lastEvent, nextEvent, percentCorruptLimit",
     "i|i|i|i|i|i|i|b|t|t|i|",
     "id = ?", "0", 0, "", "id", "1.3.2.1"},
    {&familyFacts<ArchDeferredCatalogProp_t2, ArchDeferredCatalogProp>, &zkfam::ArchDeferredCatalogProp_family, "ArchDeferredCatalogProp", "ArchDeferredCatalogProp", 1,
     "archGroupId, enabled, type, flags, startTime, sourceCopyId, deferredDays, numPeriod, dayNumber, currPeriodBegin, currPeriodEnd, calendarId, numOfReaders, prevPeriodBegin, nextPeriodEnd",
     "i|i|i|i|x|i|i|i|i|x|x|i|i|x|x|",
     "archGroupId = ?", "0", -1, "archGroup(archGroupId=id)", "archGroupId", "1.1.66.1"},
    {&familyFacts<ArchMaterializeSnapshotProp_t2, ArchMaterializeSnapshotProp>, &zkfam::ArchMaterializeSnapshotProp_family, "archMaterializeSnapshotProp", "ArchMaterializeSnapshotProp", 1,
     "archGroupId, enabled, type, flags, startTime, sourceCopyId, deferredDays, numPeriod, dayNumber, currPeriodBegin, currPeriodEnd, calendarId, numOfReaders, prevPeriodBegin, nextPeriodEnd",
     "i|i|i|i|x|i|i|i|i|x|x|i|i|x|x|",
     "archGroupId = ?", "0", -1, "archGroup(archGroupId=id)", "archGroupId", "1.5.200.1"},
    {&familyFacts<APP_Client_t2, APP_Client>, &zkfam::APP_Client_family, "APP_Client", "APP_Client", 1,
     "id, name, simOperatingSystemId, net_hostname, client_password, refTime, modified, offlineEntity, offlineTimeStamp, hxHostName, clientDescription, jobResultDir, clientSkewTime, zkdPort, evmgrcPort, status, releaseId, spaceCheckFlags, qdpId, qdpTime, origQDId, GUID, specialClientFlags, displayName",
     "i|s511|i|s511|s511|x|x|i|x|s511|s|s511|i|i|i|i|i|i|i|x|i|s65|i|s511|",
     "id = ?", "0", 0, "simAllNimbraRel(releaseId=id) simOperatingSystem(simOperatingSystemId=id)", "id", "1.63.2.10"},
    {&familyFacts<JMBkpJobInfo_t2, JMBkpJobInfo>, &zkfam::JMBkpJobInfo_family, "JMBkpJobInfo", "JMBkpJobInfo", 1,
     "jobId, quadrelId, applicationId, numStreams, currentPolicy, targetCopyList, bkpLevel, indexOverride, startNewMedia, compBytes, unCompBytes, filesToXfer, backupTaskId, scanFileFailures, scanFolderFailures, backupFileFailures, backupFolderFailures, shadowCopyId, bkpOptions, oraSubLevel, bkpattributes, dataPolicy, logPolicy, filesXfered, currentThroughput, averageThroughput, filesIndexed, filesFailedToIndex, filesSkippedForIndex, contentIndexDBSize, totalMediaUsageTime, mediaAgentName, scanType, scanTypeChangeReason, numStreamsAllocated, maxRestarts, restartInterval, cloudId, diffPolicy, targetClientId, unCompBytesToXfer, secondaryBkpLevel, jobIdActedOn, fromTime, toTime, nwTransBytes, totSkippedObjects, bkpAttributesEx, jobReferenceTime, totReadBytes, totReadTime, totPhysicalWriteBytes, totPhysicalWriteTime, totNwTransTime, totSidbLookups, totSidbLookupTime, readCurrentThroughput, readAverageThroughput, writeCurrentThroughput, writeAverageThroughput, networkCurrentThroughput, networkAverageThroughput, sidbCurrentLookups, sidbAverageLookups",
     "i|i|i|i|i|s|i|i|i|b|b|b|i|i|i|i|i|s|i|i|b|i|i|b|f|f|b|b|b|b|b|s|i|s25|i|i|i|i|i|i|b|i|i|i|i|b|b|b|i|b|b|b|b|b|b|b|f|f|f|f|f|f|f|f|",
     "jobId = ?AND quadrelId = ?", "0,1", -1, "APP_Application(applicationId=id) JMJobInfo(jobId=jobId,quadrelId=quadrelId)", "jobId, quadrelId", "1.46.200.6"},
    {&familyFacts<JMJobInfo_t2, JMJobInfo>, &zkfam::JMJobInfo_family, "JMJobInfo", "JMJobInfo", 1,
     "jobId, initFrom, opType, userId, clientPriority, opPriority, appPriority, combPriority, currentPhase, jobStartTime, attemptStartTime, serverEndTime, jobElapsedTime, elapsedTime, lastStartOrRun, phaseParams, restartString, startAttempts, runAttempts, state, pendingCause, restartable, appArgs, numOfFailures, failureReason, preemptable, taskLinkID, percentcomplete, displayState, quadrelId, resourcesAllocated, currentContext, libraryList, driveList, opUsername, phaseOnSuccess, interruptedPhase, errorType, currentPhaseName, timeToComplete, lastUpdateFromClient, lastStateChangeTime, jobCategory, recoveredFromServiceRestart, noOfGUIMonitors, isScheduledAlert, jobBasedAlertId, alertName, shortMediaAgent, seqNumber, activeFile, guiAlertColorLevel, jobDescription, xmlJobInfo, subOpType, foreignToken, preparedJobId",
     "i|i|i|i|i|i|i|i|i|i|i|i|i|i|i|s|s|i|i|i|i|i|s|i|s257|i|i|i|i|i|i|i|s|s|s|i|i|i|s|i|i|b|i|i|i|i|i|s257|s|b|u|i|s|s|i|s4097|i|",
     "jobId = ?AND quadrelId = ?", "0,29", -1, "JMJobStats(jobId=jobId,quadrelId=quadrelId)", "jobId, quadrelId", "1.63.208.5"},
    {&familyFacts<IdxSIDBStore_t2, IdxSIDBStore>, &zkfam::IdxSIDBStore_family, "IdxSIDBStore", "IdxSIDBStore", 1,
     "SIDBStoreId, SIDBStoreName, SIDBStoreAliasName, QuadrelId, IdxCacheId, IdxAccessPathId, ClientId, FirstBackupTime, MinObjSizeKB, oldestEligibleObjArchiveTime, SignatureType, flags, TotalDataSizeBytes, InstancedDataSizeBytes, Status, LastAccessTime, CreatedTime, SealedTime, origQDSIDBStoreId, Version, SIDBSnapPath, LastSnapTime, LastRecoveryTime, SealedReason, SIDBSiloedTime, SIDBSiloStatus, SIDBSiloJobId, SubStoreCount, MaxAllowedConnections, MaxNumOfAFsInSecFile, LastDDBVerificationTime, LastDataVerificationTime, DedupFactor, AppTypeGroupId, ExtendedFlags, FullReason, FullTime, SIDBGroupId, LastQuickDDBVerificationTime",
     "i|u1025|u1025|i|i|i|i|x|b|x|i|i|b|b|i|i|i|i|i|i|s1025|i|i|i|i|i|i|i|i|i|b|b|i|i|b|i|x|i|b|",
     "SIDBStoreId = ?", "0", 0, "", "SIDBStoreId", "1.44.2.10"},
    {&familyFacts<IdxSIDBSubStore_t2, IdxSIDBSubStore>, &zkfam::IdxSIDBSubStore_family, "IdxSIDBSubStore", "IdxSIDBSubStore", 1,
     "SIDBStoreId, SubStoreId, quadrelId, GroupNumber, IdxCacheId, IdxAccessPathId, ClientId, FirstBackupTime, flags, TotalDataSizeBytes, InstancedDataSizeBytes, Status, LastAccessTime, CreatedTime, SealedTime, Version, SIDBSnapPath, LastSnapTime, origSubStoreId, ReconLevel, LastSnapJobId, DDBBackupHXGUID, PrimaryId, MemDbTimeStamp, CorruptionTime, ZeroRefBatchSeq, StartLogSequence, EndLogSequence, SnapLogSequence, MaxNumOfAFsInSecFile, ExtendedFlags, DDBSubClientId, PageSize",
     "i|i|i|i|i|i|i|x|i|b|b|i|i|i|i|i|s1025|i|i|i|i|s81|b|i|i|b|s129|s129|s129|i|b|i|i|",
     "SIDBStoreId = ?AND SubStoreId = ?", "0,1", 1, "IdxSIDBStore(SIDBStoreId=SIDBStoreId)", "SIDBStoreId, SubStoreId", "1.17.2.9"},
};

// The suite has no state of its own: GoogleTest hands the fixture one table row as its parameter.
// It derives from the plain GoogleTest base and not from CatalogTest, so the comparison of a
// family with its row works on descriptions compiled into the program and takes no catalogue from
// its fixture. Checks that need real tables belong to the fixture further down. The class name is
// also the suite name that TEST_P and INSTANTIATE_TEST_SUITE_P refer to, so a rename has to be
// made in the three places together.
class SharedFamilies : public ::testing::TestWithParam<FamilyCase> {};

// GetParam returns the row of the running instance, and expectFamily gets nothing else, so what a
// family is held to must stand in its row. Rows without a where text leave it and the positions
// empty and give -1 as the next number. Procedures carry input codes and a call format instead,
// which have to pair up: "biii" goes with "%lld,%d,%d,%d", four codes for four places, the b
// taking the long long one. The cursor row archChunkByAfileCopy has input codes but gives no
// format.
TEST_P(SharedFamilies, GeneratedFromItsDescription) { zk::test::expectFamily(GetParam()); }

// The lambda names an instance after the catalogue object, so a failure shows up as
// Catalogue/SharedFamilies.GeneratedFromItsDescription/archFile instead of a bare index, and one
// family can be run alone with a filter. GoogleTest demands names that are unique and made of
// letters, digits and underscores. Two rows for the same object, or an object name with a dot or a
// blank in it, would therefore break the whole suite at start-up. ValuesIn makes one instance per
// array element, so a new row is tested without a change here.
INSTANTIATE_TEST_SUITE_P(Catalogue, SharedFamilies, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.object); });

// Unlike the parameterised suite this one needs a database: CatalogTest supplies the catalog
// member that the test passes on. No SetUp is added and the test inserts no rows, so what is
// examined is the schema as the base fixture leaves it. Rows needed by some later check should go
// into a fixture of their own, or the test would no longer speak about a fresh catalogue. The
// unnamed namespace keeps the type local to this translation unit.
class FreshCatalogue : public zk::test::CatalogTest {};

// The table array serves a second time here: the parameterised suite compares the column lists
// with the generated classes, and this test compares the same lists with the tables in the
// database. Both sides are thus tied to one text, and a column added to a generated row but not to
// the schema, or the other way round, shows up in one of the two. Tables that have no generated
// family in the array are listed by hand in the second part, with just the columns that their
// users need.
TEST_F(FreshCatalogue, HasTheSharedTablesAndTheColumnsTheirUsersName) {
    // The kind test is needed because the column list of a procedure or cursor row names result
    // columns, not the columns of a table called by that name: r_period of ArchDecrementPeriod and
    // o_copyId of archSourceCopyList are such results. Looking them up as tables would fail. Only
    // table rows pass, and they go in with a last argument of true, which the hand-written lists
    // below leave out, as those name a selection of columns and not a whole generated row. A new
    // table family is covered here as soon as its row exists.
    for (const FamilyCase& c : kFamilies)
        if (c.kind == ZKDB_TABLE) zk::test::expectTableColumns(catalog, c.object, c.columnList, true);
    // Read by the chunk cursor's batch and the client readers' where texts, or
    // named by the families' foreign keys.
    const std::pair<const char*, const char*> others[] = {
        {"MMVolume", "VolumeId, VolumeName, MediaId, MediaGroupId"},
        {"MMMedia", "MediaId, BarCode, MediaTypeId, MediaLocation"},
        {"MMMediaGroup", "MediaGroupId"},
        {"MMResource", "ReservationId, ClientId"},
        {"MMResourceToJob", "ReservationId, JobId_l"},
        {"APP_CustomCalendar", "id"},
        {"simOperatingSystem", "id"},
        {"simAllNimbraRel", "id"},
        {"JMJobStats", "jobId, quadrelId"},
        {"APP_Application", "id, clientId"},
    };
    // These pairs have to be kept in step with the foreign keys above by hand. The archChunk row
    // says MMVolume(volumeId=VolumeId), so VolumeId must be listed for MMVolume; JMJobInfo points
    // at JMJobStats by jobId and quadrelId, and both stand there. Keys that point at another
    // family, such as archTask(sealStoreTaskId=id), need no pair, since the first loop has checked
    // that table. A foreign key to a table outside the array needs a new pair, or its target goes
    // unchecked.
    for (const auto& [table, columns] : others) zk::test::expectTableColumns(catalog, table, columns);
}

}  // namespace
