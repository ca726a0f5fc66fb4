/*
 * Resets the value records to their empty state and answers one question about a reader's
 * destinations. Apart from AMStreamReaderInfo, which has initializers in its declaration, the
 * records are initialized by a constructor that calls clear(). A number added to one of those and
 * left out of its clear() would start with an indeterminate value.
 */
#include "chunkhandlers/base/AMChunkHandlerTypes.h"

void AMArchFileOffset::clear() {
    copyId = flags = encType = encKeyLen = 0;
    physicalOffset = logicalOffset = 0;
}

void AMArchFileInfo::clear() {
    archFileId = backupJobId = backupStartTime = backupEndTime = appId = appType = clientId = 0;
    fullCycleNum = lastChunkNumber = chunkNumber = 0;
    physicalOffset = logicalOffset = physicalSize = logicalSize = 0;
    archFileCopyFlags = extraFlags = spareInt = 0;
    offsets.clear();
}

void AMVolumeChunkInfo::clear() {
    archChunkId = 0;
    quadrelId = volumeId = fileMarkerNo = chunkCreateTime = chunkVersion = 0;
    chunkPhysicalSize = chunkLogicalSize = 0;
    chunkHwEncKey.clear();
    flags = 0;
    archFiles.clear();
}

void AMChunkInfo::clear() {
    chunkId = 0;
    chunkQuadrelId = 0;
    physicalSize = logicalSize = applicationSize = 0;
}

void AMVolumeInfo::clear() {
    volumeId = 0;
    minChunkId = maxChunkId = curChunkId = 0;
    chunkQuadrelId = mountPathId = cacheMountPathId = spareInt = volBlockSize = 0;
    chunks.clear();
}

void AMCopyReservationInfo::clear() {
    copyId = copyFlags = dedupeFlags = streamNum = mediaAgentId = 0;
    copyName.clear();
    mediaAgentName.clear();
    drivePoolId = drivePoolType = spareInt = mediaGroupId = reservationId = rcId = srcRCId = 0;
    encType = encKeyLen = maxMultiplex = 0;
}

// Setting streamReaderId to 0 makes initialized() false, and getSourceMAId() then answers 0.
void AMStreamReaderInfo::clear() {
    jobId = quadrelId = spareInt = streamReaderId = currentSegmentId = status = 0;
    srcCopy.clear();
    destCopies.clear();
    chunks.clear();
}

// One matching destination is enough. The source copy's pool type is not looked at, and a reader
// without destinations gives false.
bool AMStreamReaderInfo::isDestinationDrivePoolTypeNAS() const {
    for (const auto& [copyId, destination] : destCopies)
        if (destination.drivePoolType == AMCopyReservationInfo::kNASDrivePool) return true;
    return false;
}
