/*
 * Copies one fetched row into a fresh element, column by column, and returns it by value. No row
 * type is named: two compile-time tests on marker columns decide which optional groups are copied,
 * so both views share one mapping. Values pass through as they are, except the job description,
 * which goes through ownedText. There is no failure path.
 */
#pragma once
// One job element of the policy job lists from a row of either policy view.
// The columns that only one view has fill their fields only from that view;
// the element keeps 0 or an empty text for the others.
#include <cstdint>
#include <string>

#include "service/jobviews/OwnedText.h"
#include "service/jobviews/PolicyJobRecords.h"

namespace amhx::jobviews {

// Row must have each o_ column that is read outside the two tests below; a missing one stops
// compilation instead of leaving a field at its default.
template <class Row>
BkpInfoListEl_t bkpInfoOf(const Row& row) {
    BkpInfoListEl_t el;
    el.jobKey.quadrelId = row.o_quadrelId;
    el.jobKey.jobId = row.o_jobId;
    el.quadrelName = row.o_quadrelName;
    el.clientId = row.o_clientId;
    el.clientName = row.o_clientName;
    el.appTypeId = row.o_appTypeId;
    el.appTypeName = row.o_appTypeName;
    el.backupSetId = row.o_backupSetId;
    el.backupSetName = row.o_backupSetName;
    el.subClientId = row.o_subClientId;
    el.subClientName = row.o_subClientName;
    el.instanceId = row.o_instanceId;
    el.instanceName = row.o_instanceName;
    el.startTime = row.o_startTime;
    el.endTime = row.o_endTime;
    el.status = row.o_status;
    el.opType = row.o_opType;
    el.level = row.o_level;
    el.fullCycleNum = row.o_fullCycleNum;
    el.seqNumInCycle = row.o_seqNumInCycle;
    el.duration = row.o_duration;
    el.streamNum = row.o_streamNum;
    el.initFrom = row.o_initFrom;
    el.attributes = row.o_attributes;
    el.totalWriteTime = row.o_totalWriteTime;
    el.failReason = row.o_failReason;
    el.sizeOfApplication = row.o_sizeOfapplication;
    el.sizeOfAppCompressed = row.o_sizeOfAppCompressed;
    el.sizeOnMedia = row.o_sizeOnMedia;
    el.sizeOfNWTransfer = row.o_sizeOfNWTransfer;
    el.userName = row.o_userName;
    el.scanFileFailures = row.o_scanFileFailures;
    el.scanFolderFailures = row.o_scanFolderFailures;
    el.bkpFileFailures = row.o_bkpFileFailures;
    el.bkpFolderFailures = row.o_bkpFolderFailures;
    el.numObjects = row.o_numObjects;
    el.dataState = row.o_dataState;
    el.extRetentionFlags = row.o_extRetentionFlags;
    el.retentionEndTime = row.o_retentionEndTime;
    el.agedTime = row.o_agedTime;
    el.jobDescription = ownedText(row.o_jobDescription);
    el.retainedBy = row.o_retainedBy;
    el.clientDisplayName = row.o_clientDisplayName;
    // o_flagsCI stands for the whole group: a row type that has it must have the other nine
    // columns too, or the instantiation does not compile. For a row type without it the branch is
    // discarded.
    if constexpr (requires { row.o_flagsCI; }) {
        el.attributesEx = row.o_attributesEx;
        el.flagsCI = row.o_flagsCI;
        el.contentIndexTime = row.o_contentIndexTime;
        el.snapToTapeStatus = row.o_snapToTapeStatus;
        el.snapDeferredCatalogStatus = row.o_snapDeferredCatalogStatus;
        el.stubDataSize = row.o_stubDataSize;
        el.flagsFLA = row.o_flagsFLA;
        el.searchEngine = row.o_searchEngine;
        el.indexBackupJob = row.o_indexBackupJob;
        el.encrypted = row.o_encrypted;
    }
    // Tested apart from the group above, so the two groups do not depend on each other; o_copyName
    // must come with o_policyName.
    if constexpr (requires { row.o_policyName; }) {
        el.policyName = row.o_policyName;
        el.copyName = row.o_copyName;
    }
    return el;
}

}  // namespace amhx::jobviews
