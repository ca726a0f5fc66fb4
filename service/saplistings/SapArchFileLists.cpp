// The SAP archive-file lists of versions 60, 61, 110 and 110V2: the archive
// files of each query entry, newest found last, each with the medium of its
// chunk 1 on the copy the search chose.
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Db/Cursor/archChunkByAfileCopy.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "service/saplistings/SapArchFileRows.h"
#include "service/saplistings/SapListMsgs.h"

namespace {

using namespace amhx::saplistings;

constexpr uint64_t kSap60Reply = 0x0D0000CD;
// Serves two forms: version 110 also answers on this code, since it uses version 61's reply
// layout.
constexpr uint64_t kSap61Reply = 0x0D0000DD;
constexpr uint64_t kSap110V2Reply = 0x0D0001FE;

constexpr const char* kTag = "AMHX::getArchFileListForSAP";
constexpr const char* kTag110 = "AMHX::getArchFileListForSAP110";
constexpr const char* kWorkerTag = "AMHX::getArchFileListForSAP(Req,Resp)";

// One archive file found, with its medium, before it takes a form's layout.
struct FoundAfile {
    AfileListForSAP60Msg_t afile;
    std::string barcode;
    int64_t chunkQuadrelId = 0;
    int64_t cTime = 0;
};

// How a form reads its request and logs.
struct FormRules {
    const char* tag;
    bool readsListBits;  // flags 0x1 and 0x1000 count (not in version 60)
    bool worker;         // the worker's input line
};

// Brings the entry types of the different forms into one SapQuery, so that the search need not
// know which version asked.
template <class Query>
SapQuery queryOf(const Query& entry) {
    SapQuery query;
    // A null name becomes an empty text, as the name is later printed with %s.
    query.afileName = entry.afileName ? entry.afileName : "";
    query.quadrelId = entry.quadrelId;
    query.appId = entry.appId;
    query.jobId = entry.jobId;
    // Decided at compile time: entry types without clientId skip the block and leave these three
    // fields as SapQuery constructs them. A type that has clientId has to have afileId and
    // instance too, or it does not compile.
    if constexpr (requires { entry.clientId; }) {
        query.clientId = entry.clientId;
        query.afileId = entry.afileId;
        query.instance = entry.instance;
    }
    return query;
}

template <class Req>
SapSearch searchOf(const Req& req, const FormRules& rules) {
    SapSearch search;
    search.tag = rules.tag;
    for (uint32_t i = 0; i < req.count; ++i) search.queries.push_back(queryOf(req.entries[i]));
    search.copyPrecedence = req.copyPrecedence;
    search.includeAged = includeAgedOf(req.flags);
    // For version 60 readsListBits is false, so this bit has no effect there even when a caller
    // sets it.
    search.firstRowOnly = rules.readsListBits && (req.flags & kSapFirstRowOnly);
    // Only requests that carry a time range set one; having fromTime implies that toTime exists as
    // well.
    if constexpr (requires { req.fromTime; }) {
        search.fromTime = static_cast<int64_t>(req.fromTime);
        search.toTime = static_cast<int64_t>(req.toTime);
    }
    search.failedLine = "Failed to find archive file for appId [%lu], jobId[%lld]";
    search.noneLine = "No qualified archive file found for appId [%lu], jobId[%lld]";
    return search;
}

// Logs one line per query entry. The worker's line adds the client, instance, archive file and
// time range, which the other forms leave out.
void logInputs(ArchiveManagerHX& hx, const SapSearch& search, const FormRules& rules) {
    if (ArchiveManagerHX::diagnosticLogging <= 0) return;
    for (const SapQuery& q : search.queries) {
        if (rules.worker)
            hx.log().Debug(search.tag,
                           "Input: appId [%lu] afileName [%s] quadrelId [%lu] jobId [%d] copyPrecedence [%lu] "
                           "includeAgedData[%d] clientId[%lu] instance[%lu] afileId[%lu] fromTime [%lu] totime[%lu].",
                           q.appId, q.afileName, q.quadrelId, static_cast<int>(q.jobId), search.copyPrecedence,
                           search.includeAged, q.clientId, q.instance, q.afileId,
                           static_cast<unsigned long>(search.fromTime), static_cast<unsigned long>(search.toTime));
        else
            hx.log().Debug(search.tag,
                           "Input: appId [%lu] afileName [%s] quadrelId [%lu] jobId [%d] copyPrecedence [%lu] "
                           "includeAgedData[%d]",
                           q.appId, q.afileName, q.quadrelId, static_cast<int>(q.jobId), search.copyPrecedence,
                           search.includeAged);
    }
}

// Copies what the search row itself knows. The medium's fields, the barcode and the chunk's
// quadrelId stay as constructed until addMedium fills them, and for a request with kSapNoMedia
// they stay so for good.
FoundAfile foundOf(const ArchFileByNameJob_t& row) {
    FoundAfile found;
    found.afile.quadrelId = row.r_quadrelId;
    found.afile.archGroupId = row.r_archGroupId;
    found.afile.archFileId = row.r_archFileId;
    found.afile.afileFlags = afileFlagsOf(row);
    found.afile.streamNum = row.r_streamNum;
    found.afile.archCopyId = row.r_archCopyId;
    found.afile.backupJobId = row.r_jobId;
    found.cTime = row.r_cTime;
    return found;
}

// Chunk 1 of the archive file on the row's copy: 0, or 2 when it cannot be
// read or there is none.
int addMedium(ArchiveManagerHX& hx, const char* tag, const ArchFileByNameJob_t& row, FoundAfile& found) {
    ArchChunkByAfileCopy_t chunk;
    if (hx.getOneChunk(static_cast<unsigned long>(row.r_archFileId), static_cast<unsigned long>(row.r_quadrelId),
                       static_cast<unsigned long>(row.r_archCopyId), 1, chunk) != 0) {
        hx.log().Debug(tag, "Cursor ArchChunkByAfileCopy failed for archFileId [%d], quadrelId[%d], copyId[%d]",
                       row.r_archFileId, row.r_quadrelId, row.r_archCopyId);
        return amhx::kStatusFailed;
    }
    // Reached only after a successful read, so on failure found keeps no half-filled medium.
    found.afile.mediaId = chunk.mediaId;
    found.afile.mediaTypeId = chunk.mediaTypeId;
    found.afile.volumeId = chunk.volumeId;
    found.afile.fileMarkerNo = chunk.fileMarkerNo;
    found.afile.chunkNumber = chunk.chunkNumber;
    found.afile.chunkId = chunk.chunkId;
    // Copied into a string of its own, because chunk is local to this call while found lives until
    // the reply is built.
    found.barcode = chunk.barcode;
    found.chunkQuadrelId = chunk.chunkQuadrelId;
    return 0;
}

void logEntry(ArchiveManagerHX& hx, const FormRules& rules, const AfileListForSAP60Msg_t& e, uint64_t flags) {
    if (ArchiveManagerHX::diagnosticLogging <= 0) return;
    const auto i = [](int64_t value) { return static_cast<int>(value); };
    const auto u = [](int64_t value) { return static_cast<unsigned long>(value); };
    // Forms that do not read the list bits get the line without the flags; the others also print
    // the request's flags.
    if (!rules.readsListBits)
        hx.log().Debug(rules.tag,
                       "backupJobId [%d] archFileId [%d] quadrelId[%d] archCopyId[%d] afileFlags [%lu] chunkId [%lld] "
                       "volumeId [%d] mediaId [%d] mediaType [%d]",
                       i(e.backupJobId), i(e.archFileId), i(e.quadrelId), i(e.archCopyId), u(e.afileFlags),
                       static_cast<long long>(e.chunkId), i(e.volumeId), i(e.mediaId), i(e.mediaTypeId));
    else
        hx.log().Debug(rules.tag,
                       "backupJobId [%d] archFileId [%d] quadrelId[%d] archCopyId[%d] afileFlags [%lu] chunkId [%lld] "
                       "volumeId [%lu] mediaId [%lu] mediaType [%lu], args->flags[%lu]",
                       i(e.backupJobId), i(e.archFileId), i(e.quadrelId), i(e.archCopyId), u(e.afileFlags),
                       static_cast<long long>(e.chunkId), u(e.volumeId), u(e.mediaId), u(e.mediaTypeId),
                       static_cast<unsigned long>(flags));
}

// The archive files of a request in reply order (the reverse of the order
// found) with their media: the status (0, 1 or 2).
template <class Req>
int findAfiles(ArchiveManagerHX& hx, const Req& req, const FormRules& rules, std::vector<FoundAfile>& found) {
    // One pass for all forms: build the search, log it, collect the rows, then turn each row into
    // a FoundAfile and look up its medium. Differences between versions come in only through rules
    // and the request type.
    const SapSearch search = searchOf(req, rules);
    logInputs(hx, search, rules);
    std::vector<ArchFileByNameJob_t> rows;
    // Both "nothing found" (1) and "failed" (2) leave here, with found still empty.
    if (int status = collectRows(hx, search, rows); status != 0) return status;
    const bool noMedia = rules.readsListBits && (req.flags & kSapNoMedia);
    // Walks backwards: rows collected as A, B, C are answered as C, B, A.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        found.push_back(foundOf(*row));
        // The entry is appended first so that addMedium fills it in place. One medium that cannot
        // be read fails the whole request: fillReply then returns before it copies anything, so
        // the entries found so far are never sent.
        if (!noMedia && addMedium(hx, rules.tag, *row, found.back()) != 0) return amhx::kStatusFailed;
        logEntry(hx, rules, found.back().afile, req.flags);
    }
    return 0;
}

void toEntry(const FoundAfile& found, AfileListForSAP60Msg_t& entry) { entry = found.afile; }

// The entry gets its own heap copy of the barcode, since found is gone by the time the reply is
// sent. freeTexts releases it, so the allocation has to stay one that std::free accepts.
void toEntry(const FoundAfile& found, AfileListForSAP61Msg_t& entry) {
    entry.afile = found.afile;
    entry.barcode = strdup(found.barcode.c_str());
}

void toEntry(const FoundAfile& found, AfileListForSAP110V2Msg_t& entry) {
    entry.afile = found.afile;
    entry.barcode = strdup(found.barcode.c_str());
    entry.chunkQuadrelId = found.chunkQuadrelId;
    entry.cTime = found.cTime;
}

// For version 60 entries, which have no barcode, this compiles to nothing. Elsewhere it relies on
// count matching the filled entries: a count too small would leak texts.
template <class Entry>
void freeTexts(Entry* entries, uint32_t count) {
    if constexpr (requires { entries->barcode; })
        for (uint32_t i = 0; i < count; ++i) std::free(entries[i].barcode);
}

// Frees what a reply of the form owns.
template <class Resp>
void freeReply(Resp& reply) {
    // The texts go first because they are reached through the array. Clearing the pointer and the
    // count afterwards makes a second call do nothing.
    freeTexts(reply.entries, reply.count);
    std::free(reply.entries);
    reply.entries = nullptr;
    reply.count = 0;
}

// Fills reply (zeroed first) for the request: 0 (also with status 1), 2, or
// 0x1000000A. The reply owns its entries and texts.
template <class Req, class Resp>
int fillReply(ArchiveManagerHX& hx, const Req& req, const FormRules& rules, Resp& reply) {
    using Entry = std::remove_pointer_t<decltype(Resp::entries)>;
    // Overwrites without freeing, so the reply passed in must not own entries from an earlier
    // call; they would leak.
    reply = Resp{};
    std::vector<FoundAfile> found;
    const int status = findAfiles(hx, req, rules, found);
    reply.status = static_cast<uint64_t>(status);
    // Nothing found is a successful run: reply.status is 1 while the return value is 0. A failure
    // gives 2 in both places.
    if (status != 0) return status == amhx::kStatusNothingFound ? 0 : status;
    // Leaves entries null and avoids a calloc for zero elements, whose null result would look like
    // lack of memory.
    if (found.empty()) return 0;
    reply.entries = static_cast<Entry*>(std::calloc(found.size(), sizeof(Entry)));
    if (!reply.entries) {
        hx.log().Debug(rules.tag, ":%s:%d: Out of memory", __FILE__, __LINE__);
        reply.status = amhx::kStatusOutOfMemory;
        // count is still 0 here, so freeReply walks no entries of the null array.
        return amhx::kStatusOutOfMemory;
    }
    reply.count = static_cast<uint32_t>(found.size());
    for (size_t i = 0; i < found.size(); ++i) toEntry(found[i], reply.entries[i]);
    return 0;
}

// Fills, sends on replyCode and frees the reply of a form.
template <class Resp, class Req>
int answer(ArchiveManagerHX& hx, const Req& req, const FormRules& rules, uint64_t replyCode) {
    // Resp is named by the caller, as it cannot be deduced from the arguments; Req is. The reply
    // is freed only after the send, which needs the entries and texts, and it is sent for failures
    // too, with the status telling why it is empty.
    Resp reply;
    const int rc = fillReply(hx, req, rules, reply);
    hx.sendReply(replyCode, &reply, sizeof(reply));
    freeReply(reply);
    return rc;
}

}  // namespace

// The two false values make version 60 ignore the list bits and use the short log lines.
int ArchiveManagerHX::getArchFileListForSAP(ZKA_GetAfileListForSAP60Req_t* req) {
    return answer<ZKA_GetAfileListForSAP60Resp_t>(*this, *req, {kTag, false, false}, kSap60Reply);
}

int ArchiveManagerHX::getArchFileListForSAP(ZKA_GetAfileListForSAP61Req_t* req) {
    return answer<ZKA_GetAfileListForSAP61Resp_t>(*this, *req, {kTag, true, false}, kSap61Reply);
}

// Fills resp without sending it, so that the 110V2 and 110 handlers can share the search. On
// return resp owns its entries and texts, and the caller has to release them.
int ArchiveManagerHX::getArchFileListForSAP(ZKA_GetAfileListForSAP110V2Req_t* req,
                                            ZKA_GetAfileListForSAP110V2Resp_t& resp) {
    return fillReply(*this, *req, {kWorkerTag, true, true}, resp);
}

// Returns 0 whatever the worker reported; the outcome is carried by reply.status alone.
int ArchiveManagerHX::getArchFileListForSAP(ZKA_GetAfileListForSAP110V2Req_t* req) {
    ZKA_GetAfileListForSAP110V2Resp_t reply;
    getArchFileListForSAP(req, reply);
    sendReply(kSap110V2Reply, &reply, sizeof(reply));
    freeReply(reply);
    return 0;
}

// Version 110 answers in version 61's layout: the worker's entries without
// their chunk deployment and creation time.
int ArchiveManagerHX::getArchFileListForSAP(ZKA_GetAfileListForSAP110Req_t* req) {
    ZKA_GetAfileListForSAP110V2Resp_t worker;
    // The cast picks the two-argument worker overload and compiles only while the two request
    // types are related by inheritance.
    getArchFileListForSAP(static_cast<ZKA_GetAfileListForSAP110V2Req_t*>(req), worker);
    ZKA_GetAfileListForSAP61Resp_t reply;
    reply.status = worker.status;
    // With no entries, as after a failure of the worker, only its status is passed on and the
    // array stays null.
    if (worker.count > 0) {
        reply.entries = static_cast<AfileListForSAP61Msg_t*>(std::calloc(worker.count, sizeof(AfileListForSAP61Msg_t)));
        if (!reply.entries) {
            log().Debug(kTag110, ":%s:%d: Out of memory", __FILE__, __LINE__);
            // Replaces the worker's status, so the caller learns that the list is missing for lack
            // of memory and not because nothing was found.
            reply.status = amhx::kStatusOutOfMemory;
        } else {
            reply.count = worker.count;
            for (uint32_t i = 0; i < worker.count; ++i) {
                reply.entries[i].afile = worker.entries[i].afile;
                // strdup returns null when memory runs out, so the worker's text may be null; it
                // is passed on as an empty text. The text is copied again instead of taken over,
                // because reply and worker are each freed on their own below and sharing it would
                // free it twice.
                reply.entries[i].barcode = strdup(worker.entries[i].barcode ? worker.entries[i].barcode : "");
            }
        }
    }
    sendReply(kSap61Reply, &reply, sizeof(reply));
    freeReply(reply);
    freeReply(worker);
    return 0;
}
