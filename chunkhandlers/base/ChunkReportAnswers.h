#pragma once
// How the handlers that read chunks back (verification, dedup-database
// recovery) answer the reports of their readers: the report procedure gives a
// row for each chunk that failed, naming where it lies. Each such row is an
// operator event; the last one also gives the reply its names and, when it is
// an error, the job its pending reason.
#include <cstdint>
#include <string>

#include "chunkhandlers/base/AMChunkReportRecords.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"

class EvDebug;
class EvEvent;

using CopyReport = AM_ChunkHandler_CopyStreamReport110Msg;

// The seven header words of a copy report (copy, stream, the controller's
// context, status, size, skipped reason, error code).
void copyReportHeader(const CopyReport& from, CopyReport& to);

// One chunk as a report procedure describes it.
struct ChunkErrorRow {
    int error = 0;  // 1 or more: the chunk failed with this error
    long long chunkId = 0;
    std::string errorString;
    std::string barcode;
    std::string libraryName;
    int mediaTypeId = 0;
    std::string mountPathName;
    std::string policyName;
    std::string copyName;
    std::string mediaAgentName;
    std::string jobIdString;
};

// The row of a report procedure's family (o_error, o_errorString, o_barcode,
// ... o_jobIdString, and o_chunkId where the family has it).
template <class Row>
ChunkErrorRow chunkErrorRowOf(const Row& row) {
    const auto text = [](const char* value) { return std::string(value ? value : ""); };
    ChunkErrorRow out{row.o_error,           0,
                      text(row.o_errorString), text(row.o_barcode),
                      text(row.o_libraryName), row.o_mediaTypeId,
                      text(row.o_mountPathName), text(row.o_policyName),
                      text(row.o_copyName),    text(row.o_mediaAgentName),
                      text(row.o_jobIdString)};
    if constexpr (requires { row.o_chunkId; }) out.chunkId = row.o_chunkId;
    return out;
}

// The message id of a chunk error: 0x0D0000B6 for the media errors 30017,
// 30032, 30074, 1208 and 65103, else 0x0D00008A.
int chunkErrorMessageId(int error);

// Raises the critical event of a failed chunk for the job, with its eight
// arguments (chunk id, barcode, library, mount path, policy, copy, media
// agent, error text).
void raiseChunkErrorEvent(EvEvent& event, long long jobId, const ChunkErrorRow& row);

// The row's names into a reply's report, each cut to its field; its error
// text only when it has one (else the report keeps its own).
void fillReportTexts(CopyReport& report, const ChunkErrorRow& row);

// The central server's host name; a ZkException of the tag with "Failed to
// retrieve Hubrix hostname from registry." when there is none.
std::string hubrixHostName(const std::string& tag);

// Sets the job's pending reason for the chunk error (message type 300, the
// report's context and copy), with the event's arguments. A failure to reach
// the job (no central server name) is logged under the tag and goes no further.
void setChunkErrorPendingCause(EvDebug& log, const std::string& tag, long long jobId, const ChunkErrorRow& row,
                               const CopyReport& report);

// Reads every row of a bound reader-report procedure: each error row raises
// its event, and last keeps the last row (as constructed when none came).
// The fetch's last result: DB_NO_DATA after every row, else the failure.
template <class Procedure>
int readChunkErrorRows(Procedure& procedure, EvEvent& event, long long jobId, ChunkErrorRow& last) {
    int fetched = 0, rc;
    while ((rc = getNextRow(procedure, &fetched, -1, 0)) == zk::db::DB_OK) {
        last = chunkErrorRowOf(*procedure.getDataPtr());
        if (last.error > 0) raiseChunkErrorEvent(event, jobId, last);
    }
    return rc;
}

// A reader's report written: the last row's names into the reply's report
// and, when that row is an error, the job's pending reason.
void answerWithLastRow(EvDebug& log, const std::string& tag, long long jobId, const ChunkErrorRow& last,
                       CopyReport& report);

// "Try to process report status message ..." at the start of a report.
void logReportStart(EvDebug& log, uint64_t jobId, uint64_t opType);
