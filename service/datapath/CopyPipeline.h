#pragma once
// The copy pipeline of one destination stream of an auxiliary copy job: the
// stream marked in use for the job, the media group and media agent that
// write it, the copy's dedup and encryption parameters and the data pipe from
// the media agent that reads the source. The three request versions share
// these steps and differ in the details the version names.
#include <cstdint>
#include <string>

#include "service/datapath/PipelineEnds.h"

class ArchiveManagerHX;

namespace amhx::datapath {

enum class CopyPipelineVersion { k70, k80, k90 };

inline constexpr const char* kCopyPipelineTag = "AMHX::getCopyPipelineInfo";

struct CopyPipelineAsk {
    CopyPipelineVersion version = CopyPipelineVersion::k90;
    long long jobId = 0;
    uint64_t destCopyId = 0;
    uint64_t destStream = 0;
    uint64_t destRCId = 0;  // versions 80 and 90
    uint64_t dedupReference = 0;
    std::string srcMediaAgent;
};

// Every field that a reply of some version carries; each version sends its own.
struct CopyPipelineAnswer {
    uint64_t destMediaGroupId = 0;
    uint64_t destLibraryId = 0;
    std::string destMediaAgent;
    PipelineEnds ends;
    uint64_t isZKSingleInstanceSource = 0;
    uint64_t isZKSingleInstanceTarget = 0;
    uint64_t singleInstMinObjSizeKB = 0;
    uint64_t signatureModuleWhere = 0;
    uint64_t signatureScheme = 0;
    uint64_t useSimpleDataTransfer = 0;
    uint64_t SIDBForceSingleTagBuffer = 0;
    uint64_t SIBlockSizeKB = 0;
    uint64_t singleInstanceLevel = 0;
    uint64_t encryptWhere = 0;
    uint64_t NWWriteSpeed = 0;
    uint64_t flags = 0;
    uint64_t isClientSideDedupEnabled = 0;
    uint64_t clientSideCacheDBSizeMB = 0;
    uint64_t clientSideCacheBufferSizeKB = 0;
    uint64_t DedupFactor = 0;
    int64_t destSIDBStoreId = 0;
};

// The reply's status: 0; 2 when the stream cannot be marked or the copy's
// properties or media group cannot be read; 21 (version 70) when the job holds
// no free stream of the copy; 20 when a media agent or the pipe between them
// cannot be read. The fields filled before a failure stay filled.
int buildCopyPipeline(ArchiveManagerHX& hx, const CopyPipelineAsk& ask, CopyPipelineAnswer& answer);

// The destination stream marked in use for the job, under streamAllocationLock:
// versions 80 and 90 by the reservation's resource id; version 70 checks that
// the stream is one of the job's free streams of the copy and takes its media
// group into destMediaGroupId. 0, 2 or 21 as above.
int markDestinationStream(ArchiveManagerHX& hx, const CopyPipelineAsk& ask, CopyPipelineAnswer& answer);

}  // namespace amhx::datapath
