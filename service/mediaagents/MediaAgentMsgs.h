/*
 * Carries inputs and results between callers and the ArchiveManagerHX look-ups as plain records
 * without methods. A caller creates an argument record, sets the fields its look-up needs and
 * passes it by pointer, usually together with a result record. Fields start from defined values,
 * so those left alone read as 0, false, empty or null unless another default is given. A look-up
 * may leave result fields untouched, so a record used twice can still show values of the first
 * call.
 */
#pragma once
// Argument and result records of the media-agent, index, restore-chooser,
// interface-pair, pipeline and replication look-ups. Texts are owned strings;
// pointers are the caller's.
#include <cstdint>
#include <list>
#include <string>

#include "frame/records/PipelineListEls.h"

// Forward declarations are enough because the records only hold pointers to these classes; code
// that uses the objects needs their full definitions.
class DBtran;
class EvMessageContainer;

struct GetMediaAgentArgsHX_t {
    uint64_t jobId = 0;
    uint64_t opType = 0;
    uint64_t backupLevel = 0;
    uint64_t appId = 0;
    uint64_t copy = 0;  // a copy id, or for the index look-ups a copy precedence
    uint64_t clientId = 0;
    DBtran* tran = nullptr;
};

struct GetMediaAgentByAGCArgs_t {
    uint64_t archGroupId = 0;  // 0 or 1: no policy
    uint64_t clientId = 0;
    uint64_t jobId = 0;
    uint64_t copyId = 0;  // 0: the policy's default copy
    uint64_t appId = 0;
    DBtran* tran = nullptr;
    bool flag = false;   // handed to the preferred-media-agent choice
    int64_t number = 0;  // handed to it as a 32-bit value
};

struct GetMediaAgentRetHX_t {
    std::string mediaAgentName;
    std::string mediaAgentHostName;
    std::string mangledHostName;
    uint64_t mediaAgentId = 0;
    uint64_t drivePoolId = 0;
    uint64_t drivePoolType = 0;
    uint64_t libraryId = 0;
    EvMessageContainer* messages = nullptr;  // when set: why no media agent could be chosen
};

struct GetArchInfoByJobArgs_t {
    uint64_t quadrelId = 0;
    uint64_t jobId = 0;
    bool lastOfCycle = false;
    bool forBCDIndex = false;
};

struct GetArchInfoByJobRet_t {
    int32_t quadrelId = 0;
    int32_t appId = 0;
    int32_t indexTime = 0;
    int32_t mediaAgentId = 0;
    // Room for 256 characters and the terminating zero; the initialiser clears the whole array.
    char mediaAgentName[257] = "";
    int32_t messageId = 0;
};

struct GetMediaGroupInfoArgs_t {
    uint64_t copyId = 0;
    uint64_t streamNumber = 0;
    uint64_t mediaGroupId = 0;
    // When false, getMediaGroupInfo leaves the spare group fields of the result alone; the next
    // switch does the same for drive pool and library.
    bool withSpareGroup = false;
    bool withDrivePoolAndLibrary = false;
};

// Shared by getMediaGroupInfo and the restore chooser, which fill different parts: a live restore
// sets only the media agent, drive pool and library fields, and getMediaGroupInfo does not write
// streamNumber.
struct GetMediaGroupInfoRet_t {
    std::string mediaAgentName;
    uint64_t mediaAgentId = 0;
    uint64_t hostAttribute = 0;
    bool hardwareCompressed = false;
    std::string spareGroupName;
    uint64_t spareGroupId = 0;
    uint64_t drivePoolId = 0;
    uint64_t drivePoolType = 0;
    uint64_t libraryId = 0;
    uint64_t mediaGroupId = 0;
    uint64_t streamNumber = 0;
};

struct GetMediaAgentInfoArgsHX_t {
    int32_t mediaAgentId = 0;
    // Null makes getMediaAgentInfo read outside any transaction.
    DBtran* tran = nullptr;
};

struct GetMediaAgentInfoRetHX_t {
    std::string hostName;
    std::string networkHostName;
    std::string hxHostName;
    std::string mangledHostName;
    int32_t zkdPort = 0;
    int32_t evmgrcPort = 0;
    int32_t hostType = 0;
    int32_t softState = 0;
    int32_t enabled = 0;
    int32_t offlineReason = 0;
    int32_t attributes = 0;
    int32_t scanIntervalInSec = 0;
    std::string description;
    int32_t numLibraries = 0;
    int32_t numDrives = 0;
    int32_t isHubrix = 0;
};

// With nonzero flags, getRestoreMediaAgent reads only archFileId, quadrelId, archCopyId, jobId and
// destClientName, and uses the ids as given, without replacing a 0 itself.
struct GetRestoreMediaAgentArgs_t {
    uint64_t archFileId = 0;  // 0: the newest archive file of appId (written back)
    uint64_t quadrelId = 0;
    uint64_t unread = 0;
    uint64_t archCopyId = 0;  // 0: the copy of copyPrecedence (written back)
    uint64_t jobId = 0;       // the restore job
    uint64_t appId = 0;
    uint64_t copyPrecedence = 0;
    uint64_t fileType = 0;
    std::string destClientName;
    std::string currentMediaAgents;  // "<curMediaAgents><MediaAgent name=\"...\"/>...</curMediaAgents>"
};

struct GetPipePairByRoundRobinArgs_t {
    uint64_t srcClientId = 0;
    uint64_t destClientId = 0;
    uint64_t jobId = 0;  // 0 for configuration look-ups
    // Passed unchanged to the round-robin procedure as its fourth input.
    uint64_t reserved = 2;
    uint64_t configLookup = 0;
};

// Both names are given from the asker's point of view, even when the pair is stored the other way
// round.
struct GetPipePairByRoundRobinRet_t {
    std::string srcInterface;
    std::string destInterface;
};

struct GetArchConfigArgs_t {
    uint64_t appNumber = 0;
    DBtran* tran = nullptr;
};

struct GetArchConfigRet_t {
    int64_t compressWhere = 0;
    int64_t numNWAgents = 0;
    int64_t NWWriteSpeed = 0;
};

struct CreateArchConfigArgs_t {
    uint64_t appNumber = 0;
    int32_t compressWhere = 0;
    int32_t numNWAgents = 0;
    // The same value getArchConfig reports for an application without a stored configuration.
    int32_t NWWriteSpeed = -1;
    DBtran* tran = nullptr;
};

// Nothing is reported back, and getArchConfig passes null in its place.
struct CreateArchConfigRet_t {};

struct GetPipeConfigListArgs_t {
    uint64_t appNumber = 0;
    uint64_t copyId = 0;
    DBtran* tran = nullptr;
};

struct GetPipeConfigListRet_t {
    std::list<PipeListEl_t> pipes;
    // Set by getPipeConfigList only once at least one pair has been read.
    int64_t compressWhere = 0;
};

// A nonzero group id takes the place of the client id on its side, so clientId1 is ignored when
// srcGroupId is set, and clientId2 when destGroupId is set.
struct GetArchPipeLineListArgs_t {
    uint64_t clientId1 = 0;
    uint64_t clientId2 = 0;
    uint64_t srcGroupId = 0;
    uint64_t destGroupId = 0;
    DBtran* tran = nullptr;
};

struct GetArchPipeLineListRet_t {
    std::list<ArchPipelineListEl_t> pipelines;
};

struct GetArchPipeLineListForClientRet_t {
    std::list<ArchPipelineListAll_t> pipelines;
};

struct GetReplicationDataPathInfoHXArgs_t {
    int32_t appId = 0;
    int32_t archGroupId = 0;
    int32_t copyId = 0;
};

struct GetReplicationDataPathInfoHXRet_t {
    int32_t copyId = 0;
    int32_t copyFlags = 0;
    bool useHardwareSnapshot = false;
    int32_t hostClientId = 0;
    std::string mangledClientName;
    std::string destFolder;
};
