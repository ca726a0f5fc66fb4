// The last archive file of an application instance at a time, for in-process
// callers; the procedure explains a miss itself, and the reason goes into the
// result's message container (made here when the caller gave none).
#include <string>

#include "Db/Proc/archFileLastIndexOfInstance.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvMessageContainer.h"
#include "platform/seams/Seams.h"
#include "service/afilequeries/AfileByTimeMsgs.h"
#include "service/afilequeries/SearchTimeText.h"

namespace {
constexpr const char* kTag = "ArMgrHX::getLastAfileOfInstance";
// The procedure's error code that selects the longer message in fillMessage, the one that also
// names the copy precedence and the aged-data setting.
constexpr int kNoReadableCopy = 46;

void fillMessage(EvMessageContainer& container, const ArchFileLastIndexOfInstance_t& row,
                 const GetAfileByTimeArgsHX_t& args) {
    // A time below 1 stands for now in the message text, so a request with time 0 shows the
    // current time. The procedure itself is given args->time as it came.
    const int64_t when = args.time < 1 ? zk::seams::nowSeconds() : args.time;
    const std::string time = amhx::afilequeries::searchTimeText(static_cast<time_t>(when));
    container.SetMessageID(row.r_errorCode == kNoReadableCopy ? 0x0D000079 : 0x0D000078, true);
    // The inserts are positional, so their order has to match the message: client, application
    // type, instance, time. Code 46 adds two more after them; other codes stop at these four.
    container << row.r_clientName << row.r_appTypeName << row.r_instanceName << time.c_str();
    if (row.r_errorCode == kNoReadableCopy)
        container << static_cast<long long>(args.copyPrecedence) << args.includeAgedData;
}
}  // namespace

// There are three outcomes: 0 with ret and the four reference outputs filled, a database code when
// no row could be read, or the procedure's own error code with a message in the container. In the
// last two the outputs for file, subclient and backup set are left untouched.
int ArchiveManagerHX::getLastAfileOfInstance(int clientId, int appTypeId, int instanceId, GetAfileByTimeArgsHX_t* args,
                                             GetAfileByTimeRetHX_t* ret, int& appId, std::string& subclientName,
                                             int& backupSetId, std::string& backupSetName) {
    // The option is written back into args, so the procedure, the log lines and the message all
    // use the resolved value, and the caller sees it too.
    if (args->includeAgedData < 0) args->includeAgedData = getIncludeAgedDataOption();
    ArchFileLastIndexOfInstance last(nullptr);
    last.setIsolationType(amhx::kIsolationNoTran);
    const auto precedence = amhx::column32(args->copyPrecedence);
    int rc = zk::db::DB_NO_DATA;  // a precedence too wide for its input names no copy
    if (precedence) {
        last.setValues(clientId, appTypeId, instanceId, static_cast<int>(args->dataType), static_cast<int>(args->time),
                       *precedence, args->includeAgedData);
        rc = getOneRow(last, false, -1, 0);
    }
    // Reached for a failed read, for no row and for a precedence that was too wide. No message
    // container is made here, since there is no row to take names from.
    if (rc != zk::db::DB_OK) {
        log().DebugLvl(kTag, kDebugDetail,
                       "Returns error for clientId [%d] appTypeId [%d] instanceId [%d] filetype [%lu] beforetime [%lu] "
                       "and copy precedence [%ld] includeAgedData [%d]. %s",
                       clientId, appTypeId, instanceId, static_cast<unsigned long>(args->dataType),
                       static_cast<unsigned long>(args->time), static_cast<long>(args->copyPrecedence),
                       args->includeAgedData, last.getErrorStr(rc));
        return rc;
    }
    const ArchFileLastIndexOfInstance_t& row = *last.getDataPtr();
    // A row did come back, but a nonzero code in it means that no archive file was found; the row
    // then carries the names for the message.
    if (row.r_errorCode != 0) {
        // A container supplied by the caller is reused, and a new one is made only when the
        // pointer is null.
        if (!ret->messageContainer) ret->messageContainer = new EvMessageContainer;  // the caller deletes it
        fillMessage(*ret->messageContainer, row, *args);
        log().DebugLvl(kTag, kDebugDetail,
                       "Returns error [%d] for clientId [%d] appTypeId [%d] instanceId [%d] filetype [%lu] beforetime "
                       "[%lu] and copy precedence [%ld] includeAgedData [%d].",
                       row.r_errorCode, clientId, appTypeId, instanceId, static_cast<unsigned long>(args->dataType),
                       static_cast<unsigned long>(args->time), static_cast<long>(args->copyPrecedence),
                       args->includeAgedData);
        return row.r_errorCode;
    }
    // The braces allow only a widening conversion to signed 64 bits, and the cast to unsigned
    // follows. A negative column value would therefore be sign-extended: -1 becomes the highest
    // 64-bit value.
    ret->afile.archFileId = static_cast<uint64_t>(int64_t{row.r_afileId});
    ret->afile.archGroupId = static_cast<uint64_t>(int64_t{row.r_agroupId});
    ret->afile.quadrelId = static_cast<uint64_t>(int64_t{row.r_quadrelId});
    ret->createTime = static_cast<uint64_t>(int64_t{row.r_createTime});
    ret->archCopyId = static_cast<uint64_t>(int64_t{row.r_copyId});
    appId = row.r_appId;
    backupSetId = row.r_backupSetId;
    subclientName = row.r_subclientName;
    backupSetName = row.r_backupSetName;
    return 0;
}
