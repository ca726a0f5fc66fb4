#pragma once
// The reports of the readers of a handler that reads chunks back
// (verification, dedup-database recovery): taken under the job lock after
// the report's start line; a per-reader report answers entry by entry, each
// through the handler's report procedure, whose rows become the operator
// events and the answer of the entry.
#include <cstdint>
#include <string>
#include <type_traits>

#include "catalog/access/CatalogReads.h"
#include "chunkhandlers/base/AMChunkHandler.h"
#include "chunkhandlers/base/ChunkReportAnswers.h"
#include "chunkhandlers/base/HeldJobLock.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"

template <class Request, class Answer>
bool AMChunkHandler::underReportLock(const Request& request, Answer&& answer) {
    const std::string tag = logTag("reportStatus");
    // A job too wide for its column is refused, never taken under the lock of
    // the job of its low half.
    const auto job = amhx::column32(request.jobId);
    if (!job) return jobLockRefused(tag, 0);
    const int jobId = *job;
    HeldJobLock lock(*this, tag, jobId);
    if (!lock) return jobLockRefused(tag, jobId);
    logReportStart(*getDebugHandler(), request.jobId, request.opType);
    return answer();
}

template <class Request, class Response, class Handle>
bool AMChunkHandler::answerPerReaderReport(Request* request, Response* response, Handle&& handle) {
    return underReportLock(*request, [&] {
        using Entry = std::remove_pointer_t<decltype(response->entries)>;
        response->jobId = request->jobId;
        response->entryCount = request->entryCount;
        response->entries = new Entry[request->entryCount];
        for (uint32_t i = 0; i < request->entryCount; ++i) {
            response->entries[i].streamReaderId = request->entries[i].streamReaderId;
            response->entries[i].spareWord = request->entries[i].spareWord;
            if (!handle(request->jobId, &request->entries[i], &response->entries[i])) return false;
        }
        return true;
    });
}

template <class Procedure>
void AMChunkHandler::answerReaderReportRows(Procedure& procedure, const char* procedureName, const std::string& tag,
                                            uint64_t jobId, uint64_t readerId,
                                            const AM_ChunkHandler_CopyStreamReport110Msg& side,
                                            const std::string& document, uint32_t& status,
                                            AM_ChunkHandler_CopyStreamReport110Msg& answer) {
    ChunkErrorRow last;
    // Ids too wide for their columns name no chunk of the reader: no row,
    // never the rows of the ids' low halves.
    int rc = zk::db::DB_NO_DATA;
    if (const auto ids = amhx::columns32(jobId, side.copyId, readerId)) {
        procedure.setValues((*ids)[0], (*ids)[1], static_cast<int>(side.streamNum), (*ids)[2], 0, 0, 0,
                            document.c_str());
        rc = readChunkErrorRows(procedure, m_event, static_cast<long long>(jobId), last);
    } else {
        getDebugHandler()->DebugJob(tag.c_str(), static_cast<long long>(jobId),
                                    "An id of the report of reader [%llu] does not fit its column",
                                    static_cast<unsigned long long>(readerId));
    }
    if (rc != zk::db::DB_NO_DATA) {
        getDebugHandler()->DebugJob(tag.c_str(), static_cast<long long>(jobId), "Error in stored procedure %s: %s",
                                    procedureName, procedure.getErrorStr(rc));
        m_messageContainer.SetMessageID(kDatabaseErrorMessage, true);
        status = kDatabaseErrorCode;
        return;
    }
    status = 0;
    answerWithLastRow(*getDebugHandler(), tag, static_cast<long long>(jobId), last, answer);
}
