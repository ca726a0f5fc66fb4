/*
 * Reads a copy's data paths in one shared order, so the single candidate is the row that would
 * head the full list. The list is a heap array that the caller gives back through deleteList.
 */
#include "catalog/readers/ZKMMDBCopyFailover.h"

#include <memory>
#include <vector>

#include "Db/Tbl/MMDataPath.h"
#include "platform/mm/MMDebug.h"

namespace {
// The default data path first; among the others, the lowest id.
constexpr const char* kCandidateOrder = "(Flag & 1) DESC, DataPathId";
}  // namespace

int ZKMMDBCopyFailover::getActiveCandidate(int copyId, MMDataPath_t& rec, DBtran* tran)
{
    clearError();
    MMDataPath table(tran);
    if (tran == nullptr)
        table.setIsolationType(4);
    table.setWhere("CopyId = %d", copyId);
    table.setOrderBy(kCandidateOrder);
    // Of paths 3 (Flag 0) and 8 (Flag 1) this keeps 8; with bit 1 clear on both, 3.
    table.setTop(1);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc != 0) {
        setError(rc, table.getErrorStr(rc));
        m_debug.Debug("ZKMMDBCopyFailover::getActiveCandidate", "No data path read for copy [%d]: [%d] [%s]", copyId,
                      rc, table.getErrorStr(rc));
        return rc;
    }
    rec = *table.getDataPtr();
    return 0;
}

int ZKMMDBCopyFailover::getCopyFailoverList(int copyId, MMDataPath_t*& list, int& count)
{
    clearError();
    // Set before the read, so a failure or a copy without paths leaves a null list and a zero
    // count.
    list = nullptr;
    count = 0;
    MMDataPath table(nullptr);
    table.setIsolationType(4);
    table.setWhere("CopyId = %d", copyId);
    table.setOrderBy(kCandidateOrder);
    std::vector<MMDataPath_t> paths;
    int state = 0;
    int rc = 0;
    while ((rc = getNextRow(&table, &state, -1, 0)) == 0)
        paths.push_back(*table.getDataPtr());
    // The loop ends on any non-zero result: 100 means the rows ran out, anything else discards the
    // paths already read.
    if (rc != 100) {
        setError(rc, table.getErrorStr(rc));
        m_debug.Debug("ZKMMDBCopyFailover::getCopyFailoverList", "Failed to read the data paths of copy [%d]: [%d] [%s]",
                      copyId, rc, table.getErrorStr(rc));
        return rc;
    }
    if (paths.empty())
        return 0;
    auto array = std::make_unique<MMDataPath_t[]>(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        array[i] = paths[i];
    count = static_cast<int>(paths.size());
    list = array.release();  // freed by deleteList
    return 0;
}

void ZKMMDBCopyFailover::deleteList(MMDataPath_t*& list)
{
    // Deleting null does nothing, so an empty list or a repeated call on the same pointer is
    // harmless.
    delete[] list;
    list = nullptr;
}
