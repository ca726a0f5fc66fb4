/*
 * Copies the numbered fields of a request into the typed argument record that a handler takes. The
 * dispatcher reaches a filler through callWithArguments, which default-constructs the record, runs
 * the filler on it and passes it to the handler, so a member left alone here arrives with its
 * default. The field numbers are the wire layout of each request code. The highest number that a
 * filler reads has to be covered by the requestSize of that code's row in the message table.
 */
#include "frame/dispatch/ArgumentFillers.h"

#include "frame/records/AgedDataFlags.h"

namespace {

// The request's archive file id, storage policy id and Quadrel id, in the
// record's key order.
void fillArchiveFileKey(const RequestFields& request, ArchiveFileIdMsg_t& key) {
    // Callers must have the three ids in fields 1 to 3 in exactly this order; fillGetChunkMap has
    // them the other way round and cannot use this helper.
    key.archFileId = request.number(1);
    key.archGroupId = request.number(2);
    key.quadrelId = request.number(3);
}

// Flag word of the cycle search.
using amhx::kAgedDataChoiceGiven;
using amhx::kIncludeAgedData;
// Set: the search is asked for the first archive file of the cycle. Clear: the record's default
// stays.
constexpr uint64_t kFirstAfileOfCycle = 0x40;
// Works the other way round from the flag above: it is the missing bit that changes the record.
constexpr uint64_t kCountBCDForIndex = 0x100;

}  // namespace

// The argument record itself converts to the key type, so the key is filled in place;
// fillGetAfileDataType passes a member instead.
void fillDeleteAfile(const RequestFields& request, DeleteAfileArgsHX_t& args) { fillArchiveFileKey(request, args); }

void fillGetChunkMap(const RequestFields& request, GetChunkMapArgsHX_t& args) {
    // The key arrives reversed here, Quadrel id first and archive file id third.
    args.afile.quadrelId = request.number(1);
    args.afile.archGroupId = request.number(2);
    args.afile.archFileId = request.number(3);
    args.archCopyId = request.number(4);
    args.unread = request.number(5);
}

void fillGetPipelineConfig(const RequestFields& request, GetPipelineConfigArgsHX_t& args) {
    args.appId = request.number(1);
    args.requestWord2 = request.number(2);
    // Field 3 is not read, yet it still takes up a place, so the numbering goes on at 4 and the
    // row declares six words.
    args.requestWord4 = request.number(4);
    args.srcClientName = request.text(5);
    args.dstClientName = request.text(6);
    args.tran = nullptr;
}

void fillGetArchGroup(const RequestFields& request, GetArchGroupArgsHX_t& args) {
    // These three do not come from the request; the zeros are set here whatever the record's
    // defaults are.
    args.jobId = 0;
    args.opType = 0;
    args.backupLevel = 0;
    args.appId = request.number(1);
    args.archGroupId = request.number(2);
    args.policyKind = request.number(4);
    args.withCopies = request.number(5);
    args.tran = nullptr;
}

void fillGetDefaultCopy(const RequestFields& request, GetDefaultCopyArgsHX_t& args) {
    args.archGroupId = request.number(1);
    args.tran = nullptr;
}

void fillCheckAfileCopyExists(const RequestFields& request, CheckAfileCopyExistsArgs_t& args) {
    args.archFileId = request.number(1);
    args.unread = request.number(2);
    args.quadrelId = request.number(3);
    args.archCopyId = request.number(4);
}

void fillGetAfileDataType(const RequestFields& request, GetAfileDataTypeArgs_t& args) {
    fillArchiveFileKey(request, args.afile);
}

// A job word is read whole: an id too wide for a 32-bit column then names no
// row, never the row of its low half.
void fillReleaseStream(const RequestFields& request, ReleaseStreamArgs_t& args) {
    args.jobId = static_cast<int64_t>(request.number(1));
    args.mediaGroupId = request.number(2);
}

void fillGetPipeConfigByClients(const RequestFields& request, GetPipeConfigByClientsArgs_t& args) {
    args.srcClientName = request.text(2);
    args.value = request.number(3);
    args.dstClientName = request.text(4);
    args.tran = nullptr;
}

void fillListAfileInfo(const RequestFields& request, ListAfileInfoArgsHX_t& args) {
    args.appId = request.number(1);
    args.fileType = request.number(3);
    args.beforeDate = request.number(4);
}

void fillListAfileInfoByName(const RequestFields& request, ListAfileInfoArgsHX_t& args) {
    // Fields 1, 3 and 4 mean the same in both list requests; only the by-name request also has 2,
    // 5 and 6 read.
    fillListAfileInfo(request, args);
    args.number = static_cast<int32_t>(request.number(2));
    args.jobId = request.number(5);
    // A null text keeps the record's default name, where request.text would have stored the empty
    // text.
    if (const char* name = request.textOrNull(6)) args.name = name;
}

void fillSetAfileObjName(const RequestFields& request, SetAfileObjNameArgs_t& args) {
    args.archFileId = request.number(1);
    args.archGroupId = request.number(2);
    args.quadrelId = request.number(3);
    if (const char* objName = request.textOrNull(4)) args.objName = objName;
    if (const char* second = request.textOrNull(5)) args.secondText = second;
    args.tran = nullptr;
}

void fillGetLastAfileByApp(const RequestFields& request, GetLastAfileByAppArgsHX_t& args) {
    args.appId = request.number(1);
    args.beforeTime = request.number(3);
    // This request declares only three words, so the members that the 80 variant reads from fields
    // 4 to 6 are set to zero.
    args.fileType = 0;
    args.flags = 0;
    args.unread = 0;
    args.tran = nullptr;
}

void fillGetLastAfileByApp80(const RequestFields& request, GetLastAfileByAppArgsHX_t& args) {
    args.appId = request.number(1);
    args.beforeTime = request.number(3);
    args.fileType = request.number(4);
    args.flags = request.number(5);
    args.unread = request.number(6);
    args.tran = nullptr;
}

void fillCheckVolumeForAfiles(const RequestFields& request, CheckVolumeForAfilesArgsHX_t& args) {
    args.volumeId = request.number(1);
}

void fillGetAfileIdByNameDBCopyPrec(const RequestFields& request, GetAfileIdByNameDBCopyPrecArgs_t& args) {
    args.clientId = request.number(1);
    args.instanceId = request.number(2);
    args.quadrelId = static_cast<int64_t>(request.number(3));
    args.copyPrecedence = static_cast<int64_t>(request.number(4));
    args.fileName = request.text(5);
}

void fillGetAfileByTimeCycle(const RequestFields& request, GetAfileByTimeArgsHX_t& args) {
    args.appId = request.number(1);
    args.dataType = static_cast<int64_t>(request.number(3));
    args.time = static_cast<int64_t>(request.number(4));
    args.copyPrecedence = request.number(5);
    uint64_t flags = request.number(6);
    // Without the choice bit the include bit is ignored and the default stands; with it, the
    // include bit decides between 1 and 0.
    if (flags & kAgedDataChoiceGiven) args.includeAgedData = (flags & kIncludeAgedData) ? 1 : 0;
    if (flags & kFirstAfileOfCycle) args.firstAfileOfCycle = 1;
    // A flag word of 0x40 sets firstAfileOfCycle and clears countBCDForIndex; 0x140 sets the first
    // and leaves the second at its default.
    if (!(flags & kCountBCDForIndex)) args.countBCDForIndex = 0;
}

void fillGetAfileNameListByJob(const RequestFields& request, GetAfileNameListByJobArgsHX_t& args) {
    args.jobId = static_cast<int64_t>(request.number(1));
    // The second field is a 32-bit integer, matching the row's size of words(1) + 4; a full word
    // would reach past the declared bytes.
    args.quadrelId = request.int32At(2);
}
