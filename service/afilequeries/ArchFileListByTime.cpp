// The archive files of the backup cycle current at a point in time, for a
// restore to that time: the procedure's rows from the last full backup job
// it returns onward, repeats dropped.
#include <algorithm>
#include <iterator>

#include "catalog/access/CatalogReads.h"
#include "catalog/values/BackupTypes.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"
#include "service/afilequeries/AfileListByTimeMsgs.h"

namespace {
constexpr const char* kTag = "ArMgrHX::getArchFileListByTime";
using archmgr::catalog::values::kFullBackup;

// Application types whose every row is listed, repeats and earlier cycles too.
constexpr int kListEveryRowTypes[] = {22, 37, 61, 62, 80, 103};

bool listsEveryRow(int appTypeId) {
    return std::find(std::begin(kListEveryRowTypes), std::end(kListEveryRowTypes), appTypeId) !=
           std::end(kListEveryRowTypes);
}

struct StatusRowText {
    int code;
    const char* text;
};
// -100 (nothing to list) is quiet.
constexpr StatusRowText kStatusRowTexts[] = {{101, "No CycleNumber found"}, {102, "No jobs found"}};

void logStatusRow(ArchiveManagerHX& hx, int archFileId) {
    const int code = -archFileId;
    if (code == 100) return;
    const char* text = "Unknown error";
    for (const StatusRowText& known : kStatusRowTexts)
        if (known.code == code) text = known.text;
    hx.log().Debug(kTag, "ArchFileListByTime returned error [%d] %s", code, text);
}

// Keeps the rows from the last full job on, each archive file once in a row.
class CycleList {
public:
    CycleList(std::vector<ArchFileListByTime_t>& list, bool everyRow) : m_list(list), m_everyRow(everyRow) {}

    void take(const ArchFileListByTime_t& row) {
        if (!m_everyRow) {
            if (row.archFileId == m_lastFileId && row.quadrelId == m_lastQuadrelId) return;
            if (row.backupLevel == kFullBackup && row.jobId != m_fullJobId) {
                m_fullJobId = row.jobId;
                m_list.clear();
            }
            m_lastFileId = row.archFileId;
            m_lastQuadrelId = row.quadrelId;
        }
        m_list.push_back(row);
    }

private:
    std::vector<ArchFileListByTime_t>& m_list;
    const bool m_everyRow;
    int m_lastFileId = 0;
    int m_lastQuadrelId = 0;
    int m_fullJobId = 0;
};
}  // namespace

int ArchiveManagerHX::getArchFileListByTime(GetArchFileListByTimeArgsHX_t* args, GetArchFileListByTimeRetHX_t* ret) {
    if (args->includeAgedData < 0) args->includeAgedData = getIncludeAgedDataOption();
    if (args->beforeTime < 1) args->beforeTime = zk::seams::nowSeconds();
    ArchFileListByTime list(nullptr);
    list.setIsolationType(amhx::kIsolationNoTran);
    list.setValues(args->appId, args->backupSetId, args->instanceId, args->appTypeId, args->clientId, args->dataType,
                   static_cast<int>(args->beforeTime), args->input8, args->maxNumOfAfiles, args->copyPrecedence,
                   args->includeAgedData, args->includeReplacedIndexFiles, args->input13);
    CycleList cycle(ret->afiles, listsEveryRow(args->appTypeId));
    int state = 0;
    int rc;
    while ((rc = getNextRow(list, &state, -1, 0)) == zk::db::DB_OK) {
        const ArchFileListByTime_t& row = *list.getDataPtr();
        if (state == 1 && row.archFileId < 0) {
            logStatusRow(*this, row.archFileId);
            return zk::db::DB_NO_DATA;
        }
        cycle.take(row);
    }
    if (rc == zk::db::DB_NO_DATA) return ret->afiles.empty() ? zk::db::DB_NO_DATA : 0;
    log().Debug(kTag, "%s", list.getErrorStr(rc));
    return rc;
}
