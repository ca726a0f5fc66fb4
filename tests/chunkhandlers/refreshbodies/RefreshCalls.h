#pragma once
// The media refresh procedures called as the handler calls them, each answer
// in a short text: rows joined by commas, columns by colons.
#include <string>

#include "Db/Proc/archChunkToMediaRefreshInsert.h"
#include "Db/Proc/archChunkToMediaRefreshMoveRefreshedChunks.h"
#include "Db/Proc/archGetMediaRefreshCopyProperties.h"
#include "Db/Proc/archMediaRefreshingAddArchFileCopy.h"
#include "Db/Proc/archMediaRefreshingMoveActiveMedia.h"
#include "Db/Proc/archMediaRefreshingMoveRefreshedMedia.h"
#include "Db/Proc/archMediaRefreshingQualifyMedia.h"
#include "tests/chunkhandlers/RefreshFixture.h"

namespace refreshtest {

// Every row of a procedure already given its inputs; row(data) makes the text of one.
template <typename Procedure, typename Row>
std::string allRows(Procedure& procedure, Row row) {
    std::string rows;
    int fetched = 0, rc = 0;
    while ((rc = getNextRow(procedure, &fetched, -1, 0)) == 0)
        rows += (rows.empty() ? "" : ",") + row(*procedure.getDataPtr());
    return rc == 100 ? rows : "error " + std::to_string(rc);
}

inline std::string columns(long long a, long long b) { return std::to_string(a) + ":" + std::to_string(b); }

// "errorCode:id" of every row (srcCopyId and copyType added to a copy row).
inline std::string copyProperties(int copyId, int policy = kPolicy) {
    ArchGetMediaRefreshCopyProperties procedure(nullptr);
    procedure.setValues(copyId, policy);
    return allRows(procedure, [](const ArchGetMediaRefreshCopyProperties_t& r) {
        return columns(r.errorCode, r.id) + (r.errorCode == 0 ? ":" + columns(r.srcCopyId, r.copyType) : "");
    });
}

// The fetch's result: 0 a row, 100 none, or an error.
inline int qualify(int copyId, int policy = kPolicy) {
    ArchMediaRefreshingQualifyMedia procedure(nullptr);
    procedure.setValues(policy, copyId, 0);
    return getOneRow(procedure, false, -1, 0);
}

// "retVal:retCode:retString" of every row.
inline std::string addFiles(int copyId = kSourceCopy) {
    ArchMediaRefreshingAddArchFileCopy procedure(nullptr);
    procedure.setValues(copyId, 0);
    return allRows(procedure, [](const ArchMediaRefreshingAddArchFileCopy_t& r) {
        return columns(r.retVal, r.retCode) + ":" + r.retString;
    });
}

// "retVal:nSkippedAFs:nInsertedChunks" of the one row.
inline std::string insertWork(int jobId = kRefreshJob, int destCopy = kTransitiveCopy, int srcCopy = kSourceCopy,
                              int order = 1, int reset = 1, int srcStream = 0, int newJobsOnly = 0) {
    ArchChunkToMediaRefreshInsert procedure(nullptr);
    procedure.setValues(jobId, destCopy, 0, srcCopy, srcStream, order, 0, reset, newJobsOnly);
    return allRows(procedure, [](const ArchChunkToMediaRefreshInsert_t& r) {
        return columns(r.retVal, r.nSkippedAFs) + ":" + std::to_string(r.nInsertedChunks);
    });
}

// "retVal" of every row.
template <typename Procedure>
std::string moveMedia(int transitiveCopy, int policy = kPolicy) {
    Procedure procedure(nullptr);
    procedure.setValues(policy, transitiveCopy);
    return allRows(procedure, [](const auto& r) { return std::to_string(r.retVal); });
}

// "retVal:barCode" of every row.
inline std::string moveChunks(int copyId = kTransitiveCopy, int srcCopy = kSourceCopy, int jobId = kRefreshJob) {
    ArchChunkToMediaRefreshMoveRefreshedChunks procedure(nullptr);
    procedure.setValues(jobId, copyId, srcCopy);
    return allRows(procedure, [](const ArchChunkToMediaRefreshMoveRefreshedChunks_t& r) {
        return std::to_string(r.retVal) + ":" + r.barCode;
    });
}

// Two media of the source copy, qualified and their archive-file copies added
// to the transitive copy: file 7001 on volume 601, file 7002 going on from
// volume 601 to volume 602.
class AddedMediaTest : public RefreshTest {
protected:
    AddedMediaTest() {
        medium(601, "BC601");
        medium(602, "BC602");
        fileOnMedia(7001, {{70001, 1, 601}, {70002, 2, 601}});
        fileOnMedia(7002, {{70003, 1, 601}, {70004, 2, 602}});
        refreshJob();
        qualify(kSourceCopy);
        addFiles();
    }
};

}  // namespace refreshtest
