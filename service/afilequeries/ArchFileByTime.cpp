// The newest archive file of a subclient that qualifies at a time, and the
// reason why none did: for in-process callers (the index media-agent choice)
// and after the media agents' own searches.
#include <string>

#include "Db/Proc/archFileByTimeDiagnose.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvMessageContainer.h"
#include "platform/seams/Seams.h"
#include "service/afilequeries/AfileByTimeMsgs.h"
#include "service/afilequeries/SearchTimeText.h"
#include "service/restorelookups/ArchFileByTimeRows.h"

using amhx::kStatusFailed;

using namespace amhx::restorelookups;

namespace {
constexpr const char* kTagSearch = "ArMgrHX::getArchFileByTime";
constexpr const char* kTagDiagnose = "ArMgrHX::getArchFileByTimeDiagnose";

// The text of a data type in the reason for a missing archive file.
struct DataTypeText {
    int64_t dataType;
    int textId;
};
constexpr DataTypeText kDataTypeTexts[] = {{1, 0x50000001}, {2, 0x50000002}, {34, 0x50000002}, {3, 0x50000003},
                                           {4, 0x50000004}, {6, 0x5000005F}, {7, 0x50000060}, {8, 0x50000061}};
constexpr int kOtherDataTypeText = 0x50000062;

int dataTypeTextId(int64_t dataType) {
    for (const DataTypeText& t : kDataTypeTexts)
        if (t.dataType == dataType) return t.textId;
    return kOtherDataTypeText;
}

// The message of a reason code and its arguments, in order: the data type's
// text, the first `names` of client, agent, backup set and subclient, the
// policy and copy names, the search time.
struct ReasonMessage {
    int reasonCode;
    int messageId;
    bool dataType;
    int names;
    bool policyAndCopy;
    bool when;
};
constexpr ReasonMessage kReasonMessages[] = {
    {40, 0x0D00006E, false, 4, false, false}, {41, 0x0D00006F, false, 3, false, false},
    {42, 0x0D000070, true, 4, false, false},  {43, 0x0D000071, false, 4, false, true},
    {44, 0x0D000072, false, 4, false, true},  {45, 0x0D000073, false, 4, false, true},
    {46, 0x0D000074, false, 4, true, true},   {47, 0x5000003F, false, 0, false, false},
    {56, 0x50000048, false, 0, false, false},
};

// The message of a reason code; codes without one leave the container as it was.
void fillMessage(EvMessageContainer& container, const ArchFileByTimeDiagnose_t& row, int64_t dataType,
                 const std::string& when) {
    const char* names[] = {row.o_clientName, row.o_appTypeName, row.o_backupSetName, row.o_subclientName};
    for (const ReasonMessage& m : kReasonMessages) {
        if (m.reasonCode != row.o_returnCode) continue;
        container.SetMessageID(m.messageId, true);
        if (m.dataType) container << dataTypeTextId(dataType);
        for (int i = 0; i < m.names; ++i) container << names[i];
        if (m.policyAndCopy) container << row.o_archGroupName << row.o_archCopyName;
        if (m.when) container << when.c_str();
        return;
    }
}
// What the search asks of the catalogue: block-level data counted as index
// data is searched as index data.
ArchFileByTimeInputs searchInputs(const GetAfileByTimeArgsHX_t* args) {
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
    return in;
}

void fillFound(GetAfileByTimeRetHX_t* ret, const ArchFileByTime_t& row) {
    ret->afile.quadrelId = static_cast<uint64_t>(int64_t{row.r_quadrelId});
    ret->afile.archGroupId = static_cast<uint64_t>(int64_t{row.r_agroupId});
    // A replaced index file is no archive file to read.
    ret->afile.archFileId = row.r_fileType == kReplacedIndexType ? 0 : static_cast<uint64_t>(int64_t{row.r_afileId});
    ret->archCopyId = static_cast<uint64_t>(int64_t{row.r_copyId});
    ret->createTime = static_cast<uint64_t>(int64_t{row.r_createTime});
    ret->dataType = static_cast<uint64_t>(int64_t{row.r_fileType});
}

// The reason why no archive file qualifies at a time; ids too wide for their
// inputs name nothing to explain.
int readDiagnosis(const GetAfileByTimeArgsHX_t* args, int64_t when, ArchFileByTimeDiagnose& diagnosis) {
    diagnosis.setIsolationType(amhx::kIsolationNoTran);
    const auto ids = amhx::columns32(args->backupSetId, args->appId, args->copyPrecedence);
    if (!ids) return zk::db::DB_NO_DATA;
    diagnosis.setValues((*ids)[0], (*ids)[1], static_cast<int>(args->dataType), static_cast<int>(when), 0, 1,
                        (*ids)[2], args->includeAgedData, args->includeReplacedIndex);
    return getOneRow(diagnosis, false, -1, 0);
}
}  // namespace

int ArchiveManagerHX::getArchFileByTime(GetAfileByTimeArgsHX_t* args, GetAfileByTimeRetHX_t* ret) {
    if (args->includeAgedData < 0) args->includeAgedData = getIncludeAgedDataOption();
    if (args->time == 0) args->time = zk::seams::nowSeconds();
    bool found = false;
    const int rc = forEachArchFileByTime(*this, kTagSearch, searchInputs(args), [&](const ArchFileByTime_t& row) {
        fillFound(ret, row);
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
    log().DebugLvl(kTagDiagnose, kDebugArguments,
                   "Input: backupSetId [%lu], appId [%lu], time [%lu], dataType [%lu], copy [%ld], includeAgedData "
                   "[%d], includeReplacedIndex [%d], firstAfileOfCycle [%d]",
                   static_cast<unsigned long>(args->backupSetId), static_cast<unsigned long>(args->appId),
                   static_cast<unsigned long>(args->time), static_cast<unsigned long>(args->dataType),
                   static_cast<long>(args->copyPrecedence), args->includeAgedData, args->includeReplacedIndex,
                   args->firstAfileOfCycle);
    if (args->includeAgedData < 0) args->includeAgedData = getIncludeAgedDataOption();
    const int64_t when = args->time < 1 ? zk::seams::nowSeconds() : args->time;
    ArchFileByTimeDiagnose diagnosis(nullptr);
    if (const int rc = readDiagnosis(args, when, diagnosis); rc != zk::db::DB_OK) {
        log().Debug(kTagDiagnose, "%s", diagnosis.getErrorStr(rc));
        if (container) container->SetMessageID(kStatusFailed, true);
        return kStatusFailed;
    }
    const ArchFileByTimeDiagnose_t& row = *diagnosis.getDataPtr();
    reasonCode = row.o_returnCode;
    // The platform here keeps no event texts: the code stands alone.
    log().Debug(kTagDiagnose, "Error [%d]: %s", reasonCode, "");
    if (container)
        fillMessage(*container, row, args->dataType, amhx::afilequeries::searchTimeText(static_cast<time_t>(when)));
    return 0;
}
