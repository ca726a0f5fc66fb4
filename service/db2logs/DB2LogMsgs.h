#pragma once
// Records of the DB2 log requests: the log range of a log archive file, the
// log archive files by time and by log number (versions 60 and 80), and the
// backup images of an instance. Every record is zeroed when constructed.
// Numbers are 64-bit words that reach the catalogue as 32-bit integers.
#include <cstddef>
#include <cstdint>

#include "frame/records/AgedDataFlags.h"

// Request 0x0D000080.
struct ZKA_CreateDB2ArchLogReq_t {
    uint64_t archFileId = 0;  // in the local deployment
    uint64_t firstLogTime = 0;
    uint64_t lastLogTime = 0;
    uint64_t firstLogNumber = 0;
    uint64_t lastLogNumber = 0;
};

// Reply 0x0D000081.
struct ZKA_CreateDB2ArchLogResp_t {
    uint64_t archFileId = 0;  // the request's
    uint64_t status = 0;      // 0 recorded, 1 no such archive file, 2 database error
};

// Bits of the log lists' flags.

// Request 0x0D0000CE.
struct ZKA_ListDB2LogsByTime60Req_t {
    uint32_t quadrelId = 0;
    uint64_t clientId = 0;
    uint64_t instanceId = 0;
    uint64_t backupsetId = 0;
    uint64_t firstTime = 0;
    uint64_t lastTime = 0;
    uint64_t copyPrecedence = 0;
    const char* archiveName = nullptr;  // the beginning of the names asked for; null reads as ""
    uint64_t flags = 0;
};

// Request 0x0D0000CF.
struct ZKA_ListDB2LogsByLogNumber60Req_t {
    uint32_t quadrelId = 0;
    uint64_t clientId = 0;
    uint64_t instanceId = 0;
    uint64_t backupsetId = 0;
    uint64_t logNumber = 0;
    uint64_t copyPrecedence = 0;
    const char* archiveName = nullptr;
    uint64_t flags = 0;
};

// Requests 0x0D00011C and 0x0D00011A: version 60's fields after a job id that
// tags the log lines.
struct ZKA_ListDB2LogsByTime80Req_t {
    uint64_t jobId = 0;
    ZKA_ListDB2LogsByTime60Req_t fields;
};
struct ZKA_ListDB2LogsByLogNumber80Req_t {
    uint64_t jobId = 0;
    ZKA_ListDB2LogsByLogNumber60Req_t fields;
};

// One log archive file, each word the procedure row's 32-bit value widened
// with its sign.
struct DB2LogMsg60_t {
    int64_t quadrelId = 0;
    int64_t archGroupId = 0;  // storage policy
    int64_t archFileId = 0;
    int64_t appId = 0;
    int64_t reserved = 0;  // always 0
    int64_t createTime = 0;
    int64_t copyId = 0;
    int64_t firstLogTime = 0;
    int64_t lastLogTime = 0;
    int64_t firstLogNumber = 0;
    int64_t lastLogNumber = 0;
};

// The same after the archive file's name, which points into the procedure's
// row (valid until the reply has been sent).
struct DB2LogMsg80_t {
    const char* archFileName = nullptr;
    DB2LogMsg60_t log;
};

// Reply 0x0D000084 of both version-60 lists.
struct ZKA_ListDB2LogsResp_t {
    uint32_t count = 0;
    DB2LogMsg60_t* entries = nullptr;  // the procedure's rows in reverse; null when count is 0
    uint64_t status = 0;               // 0 listed, 1 none, 2 database error, 0x1000000A out of memory
};

// Reply 0x0D00011B of both version-80 lists.
struct ZKA_ListDB2Logs80Resp_t {
    uint32_t count = 0;
    DB2LogMsg80_t* entries = nullptr;
    uint64_t status = 0;
};

// Request 0x0D000118.
struct ZKA_GetDB2BackupListReq_t {
    uint64_t jobId = 0;  // tags the log lines
    uint64_t clientId = 0;
    uint64_t appTypeId = 0;
    uint64_t instanceId = 0;
    uint64_t backupSetId = 0;
    uint64_t unread = 0;  // not read by the handler
    uint64_t firstTime = 0;
    uint64_t lastTime = 0;
    uint64_t flags = 0;  // bits 0x1 and 0x2 as in GetDB2BackupListArgs_t
};

// One backup image on one database node.
struct DB2BackupMsg_t {
    char* timeStamp = nullptr;  // the image's 14-character timestamp, owned by the handler
    uint64_t nodeNumber = 0;
    uint64_t numStreams = 0;
    uint64_t initFrom = 0;
    uint64_t backupMode = 0;
    uint64_t backupType = 0;
    uint64_t backupLevel = 0;
    int64_t backupSize = 0;
    uint64_t isAged = 0;  // 0 or 1
};

// Reply 0x0D000119: the status comes first.
struct ZKA_GetDB2BackupListResp_t {
    uint64_t status = 0;  // 0 (also with no image), 1 the query failed, 0x1000000A out of memory
    uint32_t count = 0;
    DB2BackupMsg_t* entries = nullptr;
};

static_assert(sizeof(ZKA_CreateDB2ArchLogReq_t) == 40);
static_assert(sizeof(ZKA_CreateDB2ArchLogResp_t) == 16);
static_assert(offsetof(ZKA_ListDB2LogsByTime60Req_t, archiveName) == 56 && sizeof(ZKA_ListDB2LogsByTime60Req_t) == 72);
static_assert(offsetof(ZKA_ListDB2LogsByLogNumber60Req_t, archiveName) == 48 &&
              sizeof(ZKA_ListDB2LogsByLogNumber60Req_t) == 64);
static_assert(offsetof(ZKA_ListDB2LogsByTime80Req_t, fields) == 8 && sizeof(ZKA_ListDB2LogsByTime80Req_t) == 80);
static_assert(offsetof(ZKA_ListDB2LogsByLogNumber80Req_t, fields) == 8 &&
              sizeof(ZKA_ListDB2LogsByLogNumber80Req_t) == 72);
static_assert(sizeof(DB2LogMsg60_t) == 88 && offsetof(DB2LogMsg60_t, createTime) == 40);
static_assert(sizeof(DB2LogMsg80_t) == 96 && offsetof(DB2LogMsg80_t, log) == 8);
static_assert(sizeof(ZKA_ListDB2LogsResp_t) == 24 && offsetof(ZKA_ListDB2LogsResp_t, status) == 16);
static_assert(sizeof(ZKA_ListDB2Logs80Resp_t) == 24 && offsetof(ZKA_ListDB2Logs80Resp_t, status) == 16);
static_assert(sizeof(ZKA_GetDB2BackupListReq_t) == 72 && offsetof(ZKA_GetDB2BackupListReq_t, firstTime) == 48);
static_assert(sizeof(DB2BackupMsg_t) == 72 && offsetof(DB2BackupMsg_t, backupSize) == 56);
static_assert(sizeof(ZKA_GetDB2BackupListResp_t) == 24 && offsetof(ZKA_GetDB2BackupListResp_t, entries) == 16);
