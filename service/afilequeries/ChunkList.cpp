// The chunk pieces of several jobs merged into one list in (chunk, archive
// file) order, for the chunk-list request and in-process callers.
#include <algorithm>
#include <iterator>
#include <vector>

#include "Db/Proc/archChunkByJob.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "service/afilequeries/ChunkQueryRecords.h"

using amhx::kStatusFailed;

namespace {
constexpr const char* kTag = "ArMgrHX::getChunkListByJob";

using Pieces = std::list<ArchChunkListEl_t>;

bool greater(const ArchChunkListEl_t& element, const ArchChunkListEl_t& row) {
    if (element.archChunkId != row.archChunkId) return element.archChunkId > row.archChunkId;
    return element.archFileId > row.archFileId;
}

bool less(const ArchChunkListEl_t& a, const ArchChunkListEl_t& b) { return greater(b, a); }

// Puts the pieces of each job into the list in (chunk, archive file) order,
// each after the equal pieces already there. While the list and every job's
// rows stand in order, the rows are gathered and sorted in once, by small keys
// rather than walking the list per job. A row smaller than its job's previous
// row ends that: from then on each piece is inserted by a cursor that only
// moves forward through the list, so such a row goes just before its
// predecessor.
class PieceMerger {
public:
    explicit PieceMerger(Pieces& list)
        : m_list(list), m_gathering(std::is_sorted(list.begin(), list.end(), less)) {}

    void startJob() {
        m_jobHasRows = false;
        m_cursor = m_list.begin();
    }

    void add(const ArchChunkListEl_t& piece) {
        if (m_gathering && m_jobHasRows && greater(m_gathered.back(), piece)) {
            m_cursor = finish();
            m_gathering = false;
        }
        m_jobHasRows = true;
        if (m_gathering) {
            m_gathered.push_back(piece);
            return;
        }
        while (m_cursor != m_list.end() && !greater(*m_cursor, piece)) ++m_cursor;
        m_cursor = m_list.insert(m_cursor, piece);
    }

    // Sorts the gathered pieces in and answers where the last of them went.
    // Sorting the keys of the list followed by the gathered rows, the position
    // breaking ties, keeps the list's pieces before equal gathered ones and an
    // earlier job's before a later job's.
    Pieces::iterator finish() {
        if (m_gathered.empty()) return m_list.end();
        std::vector<Pieces::iterator> nodes;
        nodes.reserve(m_list.size());
        for (auto node = m_list.begin(); node != m_list.end(); ++node) nodes.push_back(node);
        std::vector<Key> keys;
        keys.reserve(nodes.size() + m_gathered.size());
        for (size_t i = 0; i < nodes.size(); ++i) keys.push_back({nodes[i]->archChunkId, nodes[i]->archFileId, i});
        for (size_t i = 0; i < m_gathered.size(); ++i)
            keys.push_back({m_gathered[i].archChunkId, m_gathered[i].archFileId, nodes.size() + i});
        std::sort(keys.begin(), keys.end());
        Pieces sorted;
        Pieces::iterator last;
        for (const Key& key : keys) {
            if (key.position < nodes.size()) {
                sorted.splice(sorted.end(), m_list, nodes[key.position]);
                continue;
            }
            sorted.push_back(m_gathered[key.position - nodes.size()]);
            if (key.position == keys.size() - 1) last = std::prev(sorted.end());
        }
        m_list.swap(sorted);
        m_gathered.clear();
        return last;
    }

private:
    struct Key {
        int64_t chunk;
        int32_t file;
        size_t position;
        auto operator<=>(const Key&) const = default;
    };

    Pieces& m_list;
    std::vector<ArchChunkListEl_t> m_gathered;
    bool m_gathering;
    bool m_jobHasRows = false;
    Pieces::iterator m_cursor;
};

ArchChunkListEl_t pieceOf(const ArchChunkByJob_t& row, const ArchiveJobId_t& job) {
    ArchChunkListEl_t el;
    el.archGroupId = row.archGroupId;
    el.archCopyId = row.archCopyId;
    el.streamNum = row.streamNum;
    el.mediaGroupId = row.mediaGroupId;
    el.mediaId = row.mediaId;
    el.volumeId = row.volumeId;
    el.archChunkId = row.archChunkId;
    el.fileMarkerNo = row.fileMarkerNo;
    el.version = row.version;
    el.chunkPhysicalSize = row.chunkPhysicalSize;
    el.chunkLogicalSize = row.chunkLogicalSize;
    el.jobId = job.jobId;
    el.quadrelId = job.quadrelId;
    el.appId = row.appId;
    el.appType = row.appType;
    el.dataType = row.dataType;
    el.archFileId = row.archFileId;
    el.chunkNumber = row.chunkNumber;
    el.physicalOffset = row.physicalOffset;
    el.logicalOffset = row.logicalOffset;
    el.physicalSize = row.physicalSize;
    el.logicalSize = row.logicalSize;
    return el;
}
}  // namespace

int ArchiveManagerHX::getChunkListByJob(GetChunkListByJobArgs_t* args, GetChunkListByJobRet_t* ret) {
    ArchChunkByJob chunks(nullptr);
    if (args->includeAgedData < 0) args->includeAgedData = getIncludeAgedDataOption();
    const int preferAccessible = getPreferAccessibleOption();
    PieceMerger merger(ret->chunks);
    for (const ArchiveJobId_t& job : args->jobs) {
        merger.startJob();
        chunks.setIsolationType(amhx::kIsolationNoTran);
        log().DebugLvl(kTag, kDebugDump,
                       "Input Paramaters: jobId [%d] quadrelId [%d] dataType [%d] copyPrecedence [%d] includeAgedata "
                       "[%d] excludeSystemState [%d] excludeInvalidAF [%d] preferAccessible [%d].",
                       job.jobId, job.quadrelId, args->dataType, args->copyPrecedence, args->includeAgedData,
                       args->excludeSystemState, args->excludeInvalidAF, preferAccessible);
        chunks.setValues(job.jobId, job.quadrelId, args->dataType, args->copyPrecedence, args->includeAgedData,
                         args->excludeSystemState, args->excludeInvalidAF, preferAccessible);
        int state = 0;
        int rc;
        while ((rc = getNextRow(chunks, &state, -1, 0)) == zk::db::DB_OK) {
            merger.add(pieceOf(*chunks.getDataPtr(), job));
        }
        if (rc != zk::db::DB_NO_DATA) {
            merger.finish();
            log().Debug(kTag,
                        "Error retrieving chunks for job [%d] APP_Quadrel [%d] copyPrecedence [%d] includeAgedData "
                        "[%d]: [%s]",
                        job.jobId, job.quadrelId, args->copyPrecedence, args->includeAgedData, chunks.getErrorStr(rc));
            return kStatusFailed;
        }
    }
    merger.finish();
    return 0;
}
