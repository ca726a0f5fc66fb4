#pragma once
// Records of the backup information that a cloud laptop client (one whose
// streams write straight to cloud storage) asks for once before its streams
// start, versions 90 and 110, and of the stream entries of the reply. Texts
// and arrays the reply points to belong to the handler and live until the
// reply is sent.
#include <cstdint>

#include "keys/datakeys/AfileEncKey.h"
#include "platform/mm/MMDataMoverInfo.h"
#include "platform/mm/MMMediaAgentInfo.h"
#include "platform/mm/MMSIDBStoreInfo.h"
#include "service/afilequeries/AfileIdsByAppMsgs.h"
#include "service/archfilecreation/CreationMsgs.h"
#include "service/archfiles/AfileLookupMsgs.h"
#include "service/chunks/ChunkIdMsgs.h"
#include "service/datapath/MediaAgentRequestMsgs.h"
#include "service/datapath/PipelineInfoMsgs.h"
#include "service/restorelookups/ArchFileInfoDSMsgs.h"

// Both request versions carry these fields; the 110 request is its own type
// so that each version reaches its own handler.
struct ZKA_GetCloudLaptopBackupInfoReq_t {
    uint64_t jobId = 0;  // its low 32 bits name the job to the catalogue
    uint32_t quadrelId = 0;
    uint32_t appId = 0;
    uint64_t StreamNum = 0;  // bit i asks for stream i + 1
    const char* clientName = nullptr;
    const char* wrappedPassPhrase = nullptr;  // null or "" for none
    uint32_t oldestArchFileId = 0;            // 0 for 0x0FFFFFFF
};

struct ZKA_GetCloudLaptopBackupInfo110Req_t : ZKA_GetCloudLaptopBackupInfoReq_t {};

// One stream of the reply: its archive file, that file's information, data-
// server form and key, and the stream's media group, volume, first committed
// chunk and the media manager's description of the volume's medium.
struct ZKA_CloudLaptopBkpStreamInfo_t {
    uint64_t streamNumber = 0;  // 1 to 64
    uint64_t mediaGroupId = 0;
    int64_t volumeId = 0;
    ZKA_CreateArchiveFileResp110_t archFile;
    ZKA_GetAfileInfoResp_t afileInfo;
    ZKA_GetAfileInfoDS70Resp_t dsInfo;
    ZKA_GetAfileEncKey70Resp_t key;
    ZKA_GetNewChunkId110Resp_t firstChunk;  // the committed chunk id; its second field 2
    REL100MMReserveMountVolForDriveResp reservation;
    uint64_t unused[6] = {};
};

// The reply of one version, around that version's pipeline reply.
template <class PipelineResp>
struct CloudLaptopBackupInfoResp {
    uint64_t status = 0;
    uint32_t errorCode = 0;       // the media manager's, when one failed the request
    const char* errorText = "";   // its text
    PipelineResp pipeline;
    MMGetDrvPoolAndDMTypeWithIACInfoResp dataMover;
    ZKA_GetMediaAgentResp_t indexServer;  // the index server's mangled name
    MMGetMedAgentInfoResp indexServerInfo;
    MMGetSIDBStoreInfoResp store;
    MMGetSIDBSubStoreListResp subStores;
    uint32_t streamCount = 0;
    ZKA_CloudLaptopBkpStreamInfo_t* streams = nullptr;
    ZKA_ListAfileIdByAppIdResp_t storedArchFiles;  // only with client-side dedup
    const char* releaseText = "";                  // the central server's release
    uint64_t unused[6] = {};
};

struct ZKA_GetCloudLaptopBackupInfoResp_t : CloudLaptopBackupInfoResp<ZKA_GetPipelineInfo90Resp_t> {};
struct ZKA_GetCloudLaptopBackupInfo110Resp_t : CloudLaptopBackupInfoResp<ZKA_GetPipelineInfo110Resp_t> {};
