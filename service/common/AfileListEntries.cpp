// List entries of archive-file replies, filled from an archive file row.
#include <cstdlib>
#include <cstring>

#include "Db/Tbl/archFile.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/SharedMsgs.h"
#include "frame/records/Status.h"

namespace {
constexpr const char* kNotApplicable = "N/A";

// Catalogue numbers are 32-bit: widened with their sign.
uint64_t widen(int value) { return static_cast<uint64_t>(static_cast<int64_t>(value)); }

}  // namespace

void ArchiveManagerHX::freeAfileInfoListEl(AfileInfoListMsg_t* entry) {
    std::free(entry->name);
    std::free(entry->objName);
    std::free(entry->thirdText);
    entry->name = entry->objName = entry->thirdText = nullptr;
}

void ArchiveManagerHX::copyAfileListEl(AfileListMsg_t* entry, ArchFile_t* row) {
    entry->quadrelId = widen(row->quadrelId);
    entry->archGroupId = widen(row->archGroupId);
    entry->archFileId = widen(row->id);
    entry->flags = widen(row->flags);
    entry->cTime = widen(row->cTime);
}

// The texts are owned by the entry until the list's owner frees them after
// sending; an entry must never go out with a null text, so a failed copy
// leaves none of the three and answers out of memory.
int ArchiveManagerHX::copyAfileInfoListEl(AfileInfoListMsg_t* entry, ArchFile_t* row) {
    entry->archFileId = widen(row->id);
    entry->archGroupId = widen(row->archGroupId);
    entry->quadrelId = widen(row->quadrelId);
    entry->name = strdup(row->name);
    entry->objName = strdup(row->objName1);
    entry->thirdText = strdup(kNotApplicable);
    entry->field7 = 0;
    entry->appId = widen(row->appId);
    entry->fileType = widen(row->fileType);
    entry->cTime = widen(row->cTime);
    entry->flags = widen(row->flags);
    entry->jobId = widen(row->jobId);
    entry->field14 = 1;
    entry->backupLevel = widen(row->backupLevel);
    entry->isValid = widen(row->isValid);
    entry->field17 = 0;
    if (entry->name && entry->objName && entry->thirdText) return 0;
    freeAfileInfoListEl(entry);
    log().Debug("ArMgrHX::copyAfileInfoListEl", "AMHX - Out of memory");
    return amhx::kStatusOutOfMemory;
}
