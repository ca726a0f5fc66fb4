// The newest archive file of a subclient that qualifies at a time, and the
// reason why none did: for in-process callers (the index media-agent choice)
// and after the media agents' own searches.
#include <string>

#include "Db/Proc/archFileByTimeDiagnose.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvMessageContainer.h"
#include "platform/seams/Seams.h"
#include "service/afilequeries/AfileByTimeMsgs.h"
#include "service/afilequeries/SearchTimeText.h"
#include "service/common/CatalogReads.h"
#include "service/restorelookups/ArchFileByTimeRows.h"

using namespace amhx::restorelookups;

namespace {
constexpr const char* kTagSearch = "ArMgrHX::getArchFileByTime";
constexpr const char* kTagDiagnose = "ArMgrHX::getArchFileByTimeDiagnose";
constexpr int kDiagnosisFailed = 2;

int dataTypeTextId(int64_t dataType) {
    switch (dataType) {
        case 1: return 0x50000001;
        case 2:
        case 34: return 0x50000002;
        case 3: return 0x50000003;
        case 4: return 0x50000004;
        case 6: return 0x5000005F;
        case 7: return 0x50000060;
        case 8: return 0x50000061;
        default: return 0x50000062;
    }
}

// The message of a reason code; codes without one leave the container as it was.
void fillMessage(EvMessageContainer& container, const ArchFileByTimeDiagnose_t& row, int64_t dataType,
                 const std::string& when) {
    const char* names[] = {row.o_clientName, row.o_appTypeName, row.o_backupSetName, row.o_subclientName};
    auto subclient = [&](int count) {
        for (int i = 0; i < count; ++i) container << names[i];
    };
    switch (row.o_returnCode) {
        case 40: container.SetMessageID(0x0D00006E, true); subclient(4); break;
        case 41: container.SetMessageID(0x0D00006F, true); subclient(3); break;
        case 42:
            container.SetMessageID(0x0D000070, true);
            container << dataTypeTextId(dataType);
            subclient(4);
            break;
        case 43:
        case 44:
        case 45:
            container.SetMessageID(0x0D00006E + (row.o_returnCode - 40), true);
            subclient(4);
            container << when.c_str();
            break;
        case 46:
            container.SetMessageID(0x0D000074, true);
            subclient(4);
            container << row.o_archGroupName << row.o_archCopyName << when.c_str();
            break;
        case 47: container.SetMessageID(0x5000003F, true); break;
        case 56: container.SetMessageID(0x50000048, true); break;
        default: break;
    }
}
}  // namespace

int ArchiveManagerHX::getArchFileByTime(GetAfileByTimeArgsHX_t* args, GetAfileByTimeRetHX_t* ret) {
    if (args->includeAgedData < 0) args->includeAgedData = getIncludeAgedDataOption();
    if (args->time == 0) args->time = zk::seams::nowSeconds();
    ArchFileByTimeInputs in;
    in.backupSetId = args->backupSetId;
    in.appId = args->appId;
    const bool blockLevelAsIndex = args->dataType == kBlockLevelIndexType && args->countBCDForIndex == 1;
    in.dataType = blockLevelAsIndex ? kIndexType : args->dataType;
    in.time = args->time;
    in.searchForward = args->searchDirection;
    in.copyPrecedence = args->copyPrecedence;
    in.includeAgedData = args->includeAgedData;
    in.includeReplacedIndex = args->includeReplacedIndex;
    in.countBCDForIndex = args->countBCDForIndex;
    bool found = false;
    const int rc = forEachArchFileByTime(*this, kTagSearch, in, [&](const ArchFileByTime_t& row) {
        ret->afile.quadrelId = static_cast<uint64_t>(int64_t{row.r_quadrelId});
        ret->afile.archGroupId = static_cast<uint64_t>(int64_t{row.r_agroupId});
        // A replaced index file is no archive file to read.
        ret->afile.archFileId = row.r_fileType == kReplacedIndexType ? 0 : static_cast<uint64_t>(int64_t{row.r_afileId});
        ret->archCopyId = static_cast<uint64_t>(int64_t{row.r_copyId});
        ret->createTime = static_cast<uint64_t>(int64_t{row.r_createTime});
        ret->dataType = static_cast<uint64_t>(int64_t{row.r_fileType});
        found = true;
        return false;
    });
    if (rc != zk::db::DB_OK) return rc;
    if (found) return 0;
    if (args->dataType != kQuietType)
        log().Debug(kTagSearch,
                    "No qualified archive file for backupSetId [%lu] appId [%ld], filetype [%ld], beforetime [%ld] "
                    "and copy precedence [%ld]includeAgedData[%d] includeReplacedIndex[%d] countBCDForIndex[%d].",
                    static_cast<unsigned long>(args->backupSetId), static_cast<long>(args->appId),
                    static_cast<long>(args->dataType), static_cast<long>(args->time),
                    static_cast<long>(args->copyPrecedence), args->includeAgedData, args->includeReplacedIndex,
                    args->countBCDForIndex);
    return zk::db::DB_NO_DATA;
}

int ArchiveManagerHX::getArchFileByTimeDiagnose(GetAfileByTimeArgsHX_t* args, int& reasonCode,
                                                EvMessageContainer* container) {
    reasonCode = 0;
    if (args->dataType == kQuietType) return 0;
    log().DebugLvl(kTagDiagnose, 10,
                   "Input: backupSetId [%lu], appId [%lu], time [%lu], dataType [%lu], copy [%ld], includeAgedData "
                   "[%d], includeReplacedIndex [%d], firstAfileOfCycle [%d]",
                   static_cast<unsigned long>(args->backupSetId), static_cast<unsigned long>(args->appId),
                   static_cast<unsigned long>(args->time), static_cast<unsigned long>(args->dataType),
                   static_cast<long>(args->copyPrecedence), args->includeAgedData, args->includeReplacedIndex,
                   args->firstAfileOfCycle);
    if (args->includeAgedData < 0) args->includeAgedData = getIncludeAgedDataOption();
    const int64_t when = args->time < 1 ? zk::seams::nowSeconds() : args->time;
    ArchFileByTimeDiagnose diagnosis(nullptr);
    diagnosis.setIsolationType(amhx::kIsolationNoTran);
    const auto ids = amhx::columns32(args->backupSetId, args->appId, args->copyPrecedence);
    int rc = zk::db::DB_NO_DATA;  // ids too wide for their inputs name nothing to explain
    if (ids) {
        diagnosis.setValues((*ids)[0], (*ids)[1], static_cast<int>(args->dataType), static_cast<int>(when), 0, 1,
                            (*ids)[2], args->includeAgedData, args->includeReplacedIndex);
        rc = getOneRow(diagnosis, false, -1, 0);
    }
    if (rc != zk::db::DB_OK) {
        log().Debug(kTagDiagnose, "%s", diagnosis.getErrorStr(rc));
        if (container) container->SetMessageID(kDiagnosisFailed, true);
        return kDiagnosisFailed;
    }
    const ArchFileByTimeDiagnose_t& row = *diagnosis.getDataPtr();
    reasonCode = row.o_returnCode;
    // The platform here keeps no event texts: the code stands alone.
    log().Debug(kTagDiagnose, "Error [%d]: %s", reasonCode, "");
    if (container) fillMessage(*container, row, args->dataType, amhx::afilequeries::searchTimeText(static_cast<time_t>(when)));
    return 0;
}
