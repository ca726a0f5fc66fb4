// The archive file of a subclient at a time: the newest before it for data
// servers, and the one that starts or ends the backup cycle around it.
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/Status.h"
#include "service/afilequeries/AfileByTimeMsgs.h"
#include "service/restorelookups/AfileSearchMsgs.h"
#include "service/restorelookups/ArchFileByTimeRows.h"

using namespace amhx::restorelookups;

namespace {
constexpr const char* kTagDataServer = "AMHX::getArchFileByTime";
constexpr const char* kTagCycle = "AMHX::getArchFileByTimeCycle";
// Sends the asked type to the procedure as it is, even for the replaced and block-level index
// types.
constexpr uint64_t kTypeUnchangedFlag = 0x80;
// Lets a block-level index row answer a request for kIndexType.
constexpr uint64_t kBlockLevelAsIndexFlag = 0x100;

// Leaves status alone; the caller sets it. Ids are widened through the signed type, so a negative
// column keeps its sign.
void fillReply(ZKA_GetAfileIdByTimeDSResp_t& reply, const ArchFileByTime_t& row) {
    reply.afile.quadrelId = static_cast<uint64_t>(int64_t{row.r_quadrelId});
    reply.afile.archGroupId = static_cast<uint64_t>(int64_t{row.r_agroupId});
    reply.afile.archFileId = static_cast<uint64_t>(int64_t{row.r_afileId});
    reply.archCopyId = static_cast<uint64_t>(int64_t{row.r_copyId});
    reply.cTime = static_cast<uint64_t>(int64_t{row.r_createTime});
    reply.logicalSize = row.r_logicalSize;
    reply.physicalSize = row.r_physicalSize;
}

// The in-process counterpart of fillReply: it carries the row's file type, which the reply has no
// field for, and leaves out the sizes.
void fillResult(GetAfileByTimeRetHX_t& ret, const ArchFileByTime_t& row) {
    ret.afile.quadrelId = static_cast<uint64_t>(int64_t{row.r_quadrelId});
    ret.afile.archGroupId = static_cast<uint64_t>(int64_t{row.r_agroupId});
    ret.afile.archFileId = static_cast<uint64_t>(int64_t{row.r_afileId});
    ret.archCopyId = static_cast<uint64_t>(int64_t{row.r_copyId});
    ret.createTime = static_cast<uint64_t>(int64_t{row.r_createTime});
    ret.dataType = static_cast<uint64_t>(int64_t{row.r_fileType});
}

// What the cycle search looks for: the searched type T and which rows count.
struct CycleQuery {
    long long type;
    bool acceptReplaced;

    // Type 0 takes every row. For any other type, block-level index rows count as well as rows of
    // that type, and replaced index rows count only with acceptReplaced.
    bool qualifies(const ArchFileByTime_t& row) const {
        return type == 0 || row.r_fileType == type || row.r_fileType == kBlockLevelIndexType ||
               (acceptReplaced && row.r_fileType == kReplacedIndexType);
    }
};

// The cycle search's row inputs from the caller's arguments.
ArchFileByTimeInputs cycleInputs(const GetAfileByTimeArgsHX_t& args, const CycleQuery& query) {
    // searchForward and selectionFlag keep their defaults of 0 and 1, so these inputs describe the
    // search back from the time; findLastOfCycle changes its own copy to search forward.
    ArchFileByTimeInputs in;
    in.backupSetId = args.backupSetId;
    in.appId = args.appId;
    in.dataType = query.type;
    in.time = args.time;
    in.copyPrecedence = args.copyPrecedence;
    in.includeAgedData = args.includeAgedData;
    in.includeReplacedIndex = args.includeReplacedIndex;
    in.countBCDForIndex = args.countBCDForIndex;
    return in;
}

// The row a cycle search settled on, when it found one.
struct CycleFind {
    // Holds a result only while found is true.
    ArchFileByTime_t row;
    bool found = false;

    // A later call replaces the earlier row, which is how a forward scan ends up with the last
    // file.
    void take(const ArchFileByTime_t& candidate) {
        row = candidate;
        found = true;
    }
};

// A database failure outranks a row that was already taken.
int statusOf(int rc, const CycleFind& find) {
    return rc != 0 ? amhx::kStatusFailed : find.found ? amhx::kStatusSuccess : amhx::kStatusNothingFound;
}

// Back to the newest full backup before the time: the first of its qualifying files.
int findFirstOfCycle(ArchiveManagerHX& hx, const ArchFileByTimeInputs& in, const CycleQuery& query,
                     CycleFind& find) {
    // Set at the first full backup row. From then on a row of another level ends the scan, since
    // it belongs to an older cycle.
    bool inFulls = false;
    const int rc = forEachArchFileByTime(hx, kTagCycle, in, [&](const ArchFileByTime_t& row) {
        // For the rows incremental, full (not qualifying), full (qualifying) the first is skipped,
        // the second sets inFulls and the third is taken. Had the third been incremental, the scan
        // would stop with nothing found.
        if (row.r_backupLevel != kFullBackup) return !inFulls;
        inFulls = true;
        if (!query.qualifies(row)) return true;
        find.take(row);
        return false;
    });
    return statusOf(rc, find);
}

// The last qualifying file before the next full backup after the time, else
// the newest qualifying one before the time.
int findLastOfCycle(ArchiveManagerHX& hx, const ArchFileByTimeInputs& in, const CycleQuery& query,
                    CycleFind& find) {
    // Works on a copy, because the second search below needs the backward inputs unchanged.
    ArchFileByTimeInputs after = in;
    after.searchForward = 1;
    // Follows the query and not the caller's switch: a request for kReplacedIndexType gets 1 here
    // even if includeReplacedIndex was 0.
    after.includeReplacedIndex = query.acceptReplaced ? 1 : 0;
    int rc = forEachArchFileByTime(hx, kTagCycle, after, [&](const ArchFileByTime_t& row) {
        // A full backup opens the next cycle, so the scan ends before this row can be taken.
        if (row.r_backupLevel == kFullBackup) return false;
        // Only file and quadrel are compared, so of consecutive rows for one file the first stays.
        // With A on copy 1, A on copy 2 and then B on copy 1, the second row is passed over and B
        // replaces A.
        if (query.qualifies(row) && !(find.found && sameArchFile(row, find.row))) find.take(row);
        return true;
    });
    // Searches backward only if the forward read completed without a match; after a failure it is
    // not tried.
    if (rc == 0 && !find.found)
        rc = forEachArchFileByTime(hx, kTagCycle, in, [&](const ArchFileByTime_t& row) {
            // A row that does not qualify is skipped unless it is a full backup, which marks the
            // start of the cycle and ends the search.
            if (!query.qualifies(row)) return row.r_backupLevel != kFullBackup;
            find.take(row);
            return false;
        });
    // A half-read cycle names no file: its last one may lie beyond the failure.
    if (rc != 0) find.found = false;
    return statusOf(rc, find);
}

void logCycleFound(EvDebug& log, const GetAfileByTimeArgsHX_t& args, const ArchFileByTime_t& row) {
    log.Debug(kTagCycle,
              "Found archFileId [%lu] quadrelId [%lu] archCopyId [%lu] for input backupSetId [%lu] appId "
              "[%lu] dataType [%lu] time [%lu] copyPrecedcence [%lu] includeAgedData [%d] "
              "includeReplacedIndex [%d]",
              static_cast<unsigned long>(row.r_afileId), static_cast<unsigned long>(row.r_quadrelId),
              static_cast<unsigned long>(row.r_copyId), static_cast<unsigned long>(args.backupSetId),
              static_cast<unsigned long>(args.appId), static_cast<unsigned long>(args.dataType),
              static_cast<unsigned long>(args.time), static_cast<unsigned long>(args.copyPrecedence),
              args.includeAgedData, args.includeReplacedIndex);
}

// A last-of-cycle miss: its log line and the diagnosis; the diagnosis' reason, else 1.
int explainCycleMiss(ArchiveManagerHX& hx, GetAfileByTimeArgsHX_t* args, long long searchedType,
                     GetAfileByTimeRetHX_t* ret) {
    // Logged before dataType is overwritten below, so the line shows the type the caller asked
    // for.
    hx.log().Debug(kTagCycle,
                   "No qualified archive file was found for input backupSetId [%lu] appId [%lu] dataType [%lu] time "
                   "[%lu] copyPrecedcence [%lu] includeAgedData [%d] includeReplacedIndex [%d]",
                   static_cast<unsigned long>(args->backupSetId), static_cast<unsigned long>(args->appId),
                   static_cast<unsigned long>(args->dataType), static_cast<unsigned long>(args->time),
                   static_cast<unsigned long>(args->copyPrecedence), args->includeAgedData, args->includeReplacedIndex);
    // The diagnosis must look for the type that was really searched, for instance kIndexType when
    // kReplacedIndexType was asked. The change stays in the caller's args.
    args->dataType = searchedType;
    int reason = 0;
    const int rc = hx.getArchFileByTimeDiagnose(args, reason, ret ? ret->messageContainer : nullptr);
    // A diagnosis that finds nothing to explain still leaves a miss, never a success.
    return rc == 0 && reason != 0 ? reason : amhx::kStatusNothingFound;
}
}  // namespace

// Turns the request's flags and type into search inputs, takes the first accepted row and stops.
// Each outcome sends exactly one reply, and the return value repeats its status.
int ArchiveManagerHX::getArchFileByTime(ZKA_GetAfileIdByTimeDSReq_t* req) {
    const uint64_t flags = req->flags;
    const uint64_t asked = req->filetype;
    ArchFileByTimeInputs in;
    in.appId = req->appId;
    in.includeAgedData = includeAgedDataOf(flags);
    // Asking for the replaced type is enough by itself; a request for kIndexType also needs flag
    // 0x20, and for other types that flag has no effect.
    in.includeReplacedIndex =
        asked == kReplacedIndexType || (asked == kIndexType && (flags & kReplacedIndexFlag)) ? 1 : 0;
    const bool indexFamily = asked == kReplacedIndexType || asked == kBlockLevelIndexType;
    // Replaced and block-level requests are searched as kIndexType unless flag 0x80 is set. The
    // type asked for is kept in asked, because accepted() and the log lines still need it.
    in.dataType = static_cast<long long>((flags & kTypeUnchangedFlag) || !indexFamily ? asked : kIndexType);
    in.time = req->beforetime;
    // Overrides the default of 1: a request without the bit searches with 0.
    in.selectionFlag = static_cast<int>(flags & kSelectionFlag);
    in.copyPrecedence = static_cast<uint64_t>(req->copy);
    // Block-level index rows count only when they were asked for or accepted.
    auto accepted = [&](const ArchFileByTime_t& row) {
        // Rows other than block-level ones pass whatever their type. With kIndexType asked and
        // flags 0, a block-level row is skipped and reading goes on; with 0x100 it is taken. If
        // kBlockLevelIndexType itself was asked, it passes through the comparison with asked.
        return row.r_fileType == in.dataType || static_cast<uint64_t>(row.r_fileType) == asked ||
               row.r_fileType != kBlockLevelIndexType || (asked == kIndexType && (flags & kBlockLevelAsIndexFlag));
    };
    ZKA_GetAfileIdByTimeDSResp_t reply;
    bool found = false;
    const int rc = forEachArchFileByTime(*this, kTagDataServer, in, [&](const ArchFileByTime_t& row) {
        if (!accepted(row)) return true;
        fillReply(reply, row);
        found = true;
        return false;
    });
    if (rc != 0) {
        reply = ZKA_GetAfileIdByTimeDSResp_t{};
        reply.status = amhx::kStatusFailed;
    } else if (found) {
        if (diagnosticLogging > 0)
            log().Debug(kTagDataServer,
                        "Found archFileId [%lld] quadrelId [%lld] archCopyId [%lld] for appId [%lu] filetype [%lu] "
                        "beforetime [%lu] copyPrecedence [%lu]",
                        static_cast<long long>(reply.afile.archFileId), static_cast<long long>(reply.afile.quadrelId),
                        static_cast<long long>(reply.archCopyId), static_cast<unsigned long>(req->appId),
                        static_cast<unsigned long>(asked), static_cast<unsigned long>(req->beforetime),
                        static_cast<unsigned long>(req->copy));
    } else {
        // A miss for this type is left out of the log only; the peer still receives
        // kStatusNothingFound.
        if (asked != kQuietType)
            log().Debug(kTagDataServer,
                        "No qualified archive file found for appId [%ld], filetype [%ld], beforetime [%ld] and copy "
                        "[%ld].",
                        static_cast<long>(req->appId), static_cast<long>(asked), static_cast<long>(req->beforetime),
                        static_cast<long>(req->copy));
        reply.status = amhx::kStatusNothingFound;
    }
    sendRequestReply(&reply, sizeof(reply));
    return static_cast<int>(reply.status);
}

// Finds the first or the last file of the cycle around args->time and hands it to ret or to the
// peer. It may modify args: the aged-data choice is filled in here, and a last-of-cycle miss
// changes dataType.
int ArchiveManagerHX::getArchFileByTimeCycle(GetAfileByTimeArgsHX_t* args, GetAfileByTimeRetHX_t* ret) {
    // A negative value means the caller made no choice. The option is stored in args so that the
    // search, the log lines and the diagnosis all use the same value.
    if (args->includeAgedData < 0) args->includeAgedData = getIncludeAgedDataOption();
    // kReplacedIndexType becomes a search for kIndexType that accepts replaced rows. kIndexType
    // accepts them only if includeReplacedIndex is set, and any other type never does.
    const CycleQuery query{args->dataType == kReplacedIndexType ? kIndexType : args->dataType,
                           args->dataType == kReplacedIndexType ||
                               (args->dataType == kIndexType && args->includeReplacedIndex != 0)};
    const ArchFileByTimeInputs in = cycleInputs(*args, query);
    CycleFind find;
    int status = amhx::kStatusSuccess;
    if (args->firstAfileOfCycle != 0) {
        status = findFirstOfCycle(*this, in, query, find);
        if (status == amhx::kStatusNothingFound) log().Debug(kTagCycle, "No qualified archive file was found.");
    } else {
        // Only this branch diagnoses a miss, so its status can be a more specific reason than
        // kStatusNothingFound.
        status = findLastOfCycle(*this, in, query, find);
        if (status == amhx::kStatusNothingFound)
            status = explainCycleMiss(*this, args, query.type, ret);
        else if (status == amhx::kStatusSuccess && diagnosticLogging > 0 && !inProcess())
            logCycleFound(log(), *args, find.row);
    }
    if (inProcess()) {
        // ret may be null, and its file fields are written only on success, so callers must check
        // the status before reading them.
        if (ret && status == amhx::kStatusSuccess) fillResult(*ret, find.row);
        return status;
    }
    // Starts zeroed, so a miss or failure sends no ids along with its status.
    ZKA_GetAfileIdByTimeCycleResp_t reply;
    if (status == amhx::kStatusSuccess) fillReply(reply, find.row);
    reply.status = status;
    sendRequestReply(&reply, sizeof(reply));
    return status;
}
