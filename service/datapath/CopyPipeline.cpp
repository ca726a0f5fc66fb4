// The copy pipeline of a destination stream of an auxiliary copy: what the
// media agent that reads the source and the one that writes the destination
// copy need to build the pipe between them. Catalogue reads run without a
// transaction; the only lasting change is the stream's in-use mark, which a
// later failure does not undo (the release and reset of streams give it back).
#include "service/datapath/CopyPipeline.h"

#include "Db/Proc/archCopySIDBProp.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/CopyFlags.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/clients/ZKClient.h"
#include "platform/db/DBResult.h"
#include "service/mediaagents/MediaAgentMsgs.h"

using amhx::kStatusFailed;

namespace amhx::datapath {
namespace {

using Version = CopyPipelineVersion;

// Dedup flags of the copy.
constexpr int32_t kDedupPassOn = 0x4;
using archmgr::catalog::values::kSingleInstancing;
using archmgr::catalog::values::kClientSideDedup;
// When set on the copy, versions 80 and 90 do not ask for signatures through the target rule in
// takeMediaGroup(); version 70 ignores it.
constexpr int32_t kNoSignaturesAtSource = 0x100000;
// Looked at only for version 90, in checkSourceRelease().
constexpr int32_t kReadLessDedup = 0x800000;
// Flags of the policy, the copy, the dedup store and the source side.
constexpr int32_t kPolicyDedupLevel2 = 0x20;
constexpr int32_t kStoreSingleTagBuffer = 0x1;
// Becomes bit 0x400 of the answer's flags, for version 90 and only when the copy has single
// instancing.
constexpr int32_t kStoreFlag20000 = 0x20000;
constexpr int32_t kSourceExtended400 = 0x400;
// Host attribute of the destination media agent.
constexpr uint64_t kSimpleDataTransfer = 0x20;
// Compared with the drive pool type of the media group: a copy on another type of pool is not made
// a single-instance target.
constexpr uint64_t kDiskDrivePool = 10001;
// Media agents from this release on compute signatures for read-less and client-side dedup.
constexpr unsigned long kLastReleaseWithoutReadless = 13;

// Widens through the signed type, so a negative column keeps its sign: -1 becomes
// 0xFFFFFFFFFFFFFFFF, not 0x00000000FFFFFFFF.
uint64_t wide(int32_t value) { return static_cast<uint64_t>(static_cast<int64_t>(value)); }
// Gives 1 or 0, not the masked value: flags 0x6 with mask 0x4 give 1, not 4.
uint64_t bit(int32_t flags, int32_t mask) { return (flags & mask) != 0 ? 1 : 0; }

// The copy's dedup properties; a copy without a row reads as all zero.
int readDedupProperties(ArchiveManagerHX& hx, const CopyPipelineAsk& ask, ArchCopySIDBProp_t& props) {
    const bool v90 = ask.version == Version::k90;
    ArchCopySIDBProp proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    // An id too wide for its input names nothing: 0.
    using amhx::column32;
    // Only version 90 passes the job and the destRCId; the others send 0 for both. Since an id
    // that does not fit also turns into 0, it does not fail the request at this point.
    proc.setValues(column32(ask.destCopyId).value_or(0), column32(ask.dedupReference).value_or(0),
                   v90 ? column32(static_cast<uint64_t>(ask.jobId)).value_or(0) : 0,
                   v90 ? column32(ask.destRCId).value_or(0) : 0);
    const int rc = getOneRow(proc, false, -1, 0);
    // The row is copied out because it belongs to the procedure object, which ends with this
    // function. With no row, props keeps the values it came with, and that too counts as success.
    if (rc == zk::db::DB_OK) props = *proc.getDataPtr();
    if (rc == zk::db::DB_OK || rc == zk::db::DB_NO_DATA) return 0;
    hx.log().DebugJob(kCopyPipelineTag, ask.jobId, "Error retrieving SIBD information. %s", proc.getErrorStr(rc));
    return kStatusFailed;
}

// Must run before takeMediaGroup(), which decides on the signature scheme and the source mark set
// here. It fills more fields the later the version: 70 stops after three, 80 adds the source,
// block size and level, and 90 adds the flags and the client-side cache.
void takeDedupProperties(Version version, const ArchCopySIDBProp_t& props, CopyPipelineAnswer& a) {
    a.encryptWhere = props.o_encType != 0 ? 1 : 0;
    a.signatureScheme = wide(props.o_SignatureType);
    a.singleInstMinObjSizeKB = wide(props.o_SIMinObjSizeKB);
    if (version == Version::k70) return;  // the source side is taken with the media group
    a.isZKSingleInstanceSource = props.o_srcSIDBStoreId > 0 ? 1 : 0;
    a.SIBlockSizeKB = wide(props.o_SIBlockSizeKB);
    // The level is set only for a copy with single instancing; otherwise it stays as the caller
    // passed it. Policy flags 0x30 contain 0x20 and give level 2, while 0x10 gives level 1.
    if (props.o_dedupeFlags & kSingleInstancing) {
        a.singleInstanceLevel = (props.o_archGrpFlags & kPolicyDedupLevel2) ? 2 : 1;
        if (version == Version::k90) {
            if (props.o_dedupeFlags & kDedupPassOn) a.flags |= 0x8;
            if (props.o_SIDBStoreFlags & kStoreFlag20000) a.flags |= 0x400;
        }
    }
    if (version != Version::k90) return;
    a.isClientSideDedupEnabled = bit(props.o_dedupeFlags, kClientSideDedup);
    a.clientSideCacheDBSizeMB = wide(props.o_sigCacheDBSizeMB);
    a.clientSideCacheBufferSizeKB = wide(props.o_sigCacheBufferSizeKB);
}

// Version 70 logs nothing here. The store id is printed from the properties, because the answer
// receives its own destSIDBStoreId only later, in takeMediaGroup().
void logDedupParameters(ArchiveManagerHX& hx, const CopyPipelineAsk& ask, const ArchCopySIDBProp_t& props,
                        const CopyPipelineAnswer& a) {
    if (ask.version == Version::k90)
        hx.log().DebugJob(kCopyPipelineTag, ask.jobId,
                          "Get De-dup parameters for AUXCOPY to destCopyId [%lu] destStream [%lu] destRCId [%lu]: "
                          "destSIDBStoreId [%d] encryptWhere [%lu] signatureScheme [%lu] isZKSingleInstanceSource "
                          "[%lu] singleInstMinObjSizeKB [%lu] singleInstanceLevel [%lu]isClientSideDedupEnabled "
                          "[%lu] clientSideCacheDBSizeMB [%lu] clientSideCacheBufferSizeKB [%lu]",
                          ask.destCopyId, ask.destStream, ask.destRCId, props.o_SIDBStoreId, a.encryptWhere,
                          a.signatureScheme, a.isZKSingleInstanceSource, a.singleInstMinObjSizeKB,
                          a.singleInstanceLevel, a.isClientSideDedupEnabled, a.clientSideCacheDBSizeMB,
                          a.clientSideCacheBufferSizeKB);
    else if (ask.version == Version::k80)
        hx.log().DebugJob(kCopyPipelineTag, ask.jobId,
                          "Get De-dup parameters for AUXCOPY to destCopyId [%lu] destStream [%lu] destRCId [%lu]: "
                          "encryptWhere [%lu] signatureScheme [%lu] isZKSingleInstanceSource [%lu] "
                          "singleInstMinObjSizeKB [%lu] singleInstanceLevel [%lu]",
                          ask.destCopyId, ask.destStream, ask.destRCId, a.encryptWhere, a.signatureScheme,
                          a.isZKSingleInstanceSource, a.singleInstMinObjSizeKB, a.singleInstanceLevel);
}

// How the destination copy lays out its data: one of 0x4, 0x10 and 0x20 (version
// 80 only 0x4), and 0x40.
uint64_t copyFlagBits(Version version, int32_t copyFlags) {
    if (version == Version::k80) return (copyFlags & 0x800000) ? 0x4 : 0;
    // The first match wins, so at most one layout bit is set, and a copy with none of the three
    // flags gets 0x10. Copy flags 0x900000 give 0x4, since 0x800000 is tested before 0x100000.
    // Copy flags 0x600000 give 0x20 here and 0x40 below, together 0x60.
    uint64_t bits = (copyFlags & 0x800000) ? 0x4 : (copyFlags & 0x100000) ? 0x10 : (copyFlags & 0x200000) ? 0x20 : 0x10;
    if (copyFlags & 0x400000) bits |= 0x40;
    return bits;
}

// Version 70 asks by the stream's media group, the others by copy and stream.
int readMediaGroup(ArchiveManagerHX& hx, const CopyPipelineAsk& ask, const CopyPipelineAnswer& a,
                   GetMediaGroupInfoRet_t& group) {
    GetMediaGroupInfoArgs_t args;
    if (ask.version == Version::k70) {
        // The group id must already be in the answer at this point, so for version 70 this read
        // depends on what was put there before it, with markDestinationStream() running first.
        args.mediaGroupId = a.destMediaGroupId;
    } else {
        args.copyId = ask.destCopyId;
        args.streamNumber = ask.destStream;
    }
    args.withDrivePoolAndLibrary = true;
    if (hx.getMediaGroupInfo(&args, &group) == 0) return 0;
    hx.log().DebugJob(kCopyPipelineTag, ask.jobId, "Error retrieving media group information");
    return kStatusFailed;
}

// Joins the media group with the dedup properties and decides where signatures are made. It relies
// on takeDedupProperties() having run, and its signatureModuleWhere is provisional for versions 80
// and 90, because checkSourceRelease() may still change it.
void takeMediaGroup(const CopyPipelineAsk& ask, const ArchCopySIDBProp_t& props, const GetMediaGroupInfoRet_t& group,
                    CopyPipelineAnswer& a) {
    a.useSimpleDataTransfer = (group.hostAttribute & kSimpleDataTransfer) ? 1 : 0;
    // The host attribute's bits move to other places in the answer: 0x320 sets
    // useSimpleDataTransfer through 0x20 and adds 0x1 and 0x2 to the flags for 0x100 and 0x200.
    if (group.hostAttribute & 0x100) a.flags |= 0x1;
    if (group.hostAttribute & 0x200) a.flags |= 0x2;
    // Version 70 searched by this very id, so only the versions that searched by copy and stream
    // have to store it.
    if (ask.version != Version::k70) a.destMediaGroupId = group.mediaGroupId;
    a.destLibraryId = group.libraryId;
    a.destMediaAgent = group.mediaAgentName;
    // takeDedupProperties() returned before this field for version 70, so it is set here instead.
    if (ask.version == Version::k70) a.isZKSingleInstanceSource = props.o_srcSIDBStoreId > 0 ? 1 : 0;

    // All three conditions are needed: single instancing on the copy, a signature scheme other
    // than 0, and a disk drive pool. If one is missing, the target mark, signatureModuleWhere and
    // the single tag buffer all become 0.
    const bool target = (props.o_dedupeFlags & kSingleInstancing) && a.signatureScheme != 0 &&
                        group.drivePoolType == kDiskDrivePool;
    a.isZKSingleInstanceTarget = target ? 1 : 0;
    const bool signaturesAtSource = ask.version == Version::k70 || !(props.o_dedupeFlags & kNoSignaturesAtSource);
    a.signatureModuleWhere = target && signaturesAtSource ? 1 : 0;
    a.SIDBForceSingleTagBuffer = target && (props.o_SIDBStoreFlags & kStoreSingleTagBuffer) ? 1 : 0;
    if (ask.version != Version::k90) return;
    // Either side being single-instanced is enough, but the source's extended flag must be set as
    // well.
    if ((a.isZKSingleInstanceSource || target) && (props.o_srcExtendedFlags & kSourceExtended400)) a.flags |= 0x80;
    a.DedupFactor = wide(props.o_DedupFactor);
    a.destSIDBStoreId = props.o_SIDBStoreId;
}

// Read-less and client-side dedup need signatures from a source media agent
// of release 14 or later (versions 80 and 90).
int checkSourceRelease(ArchiveManagerHX& hx, const CopyPipelineAsk& ask, const ArchCopySIDBProp_t& props,
                       ZKClient& src, CopyPipelineAnswer& a) {
    const bool clientSide = props.o_dedupeFlags & kClientSideDedup;
    const bool readLess = ask.version == Version::k90 && (props.o_dedupeFlags & kReadLessDedup);
    // The release is read only if it can matter, so a source whose release cannot be read does not
    // fail a request that needs neither feature. Client-side dedup counts only when signatures
    // were already asked for; read-less dedup counts even when signatureModuleWhere is 0.
    if (!((a.signatureModuleWhere == 1 && clientSide) || readLess)) return 0;
    unsigned long release = 0;
    if (const int r = src.getReleaseId(release)) {
        hx.log().DebugJob(kCopyPipelineTag, ask.jobId, "getReleaseId returns error [%d] for srcMediaAgent [%s]", r,
                          ask.srcMediaAgent.c_str());
        return amhx::kStatusNoPairs;
    }
    // Read-less dedup raises the value only when the source is not single-instanced; client-side
    // dedup does so in either case. With client-side dedup and signatureModuleWhere 1, release 14
    // gives 3, while release 13 leaves it at 1 and the request still goes on.
    if (((a.isZKSingleInstanceSource == 0 && readLess) || clientSide) && release > kLastReleaseWithoutReadless)
        a.signatureModuleWhere = 3;
    return 0;
}

// Called after checkSourceRelease(), so the logged signatureModuleWhere is the final one. Version
// 70 logs nothing.
void logMediaAgentParameters(ArchiveManagerHX& hx, const CopyPipelineAsk& ask, const CopyPipelineAnswer& a) {
    if (ask.version == Version::k90)
        hx.log().DebugJob(kCopyPipelineTag, ask.jobId,
                          "Get MA parameters for AUXCOPY to destCopyId [%lu] destStream [%lu] destRCId [%lu]: "
                          "destMediaGroupId [%lu] destLibraryId [%lu] destMediaAgent [%s] resp.useSimpleDataTransfer "
                          "[%lu] SIDBForceSingleTagBuffer [%lu] signatureModuleWhere [%lu] flags [%lu] "
                          "DedupFactor[%lu]",
                          ask.destCopyId, ask.destStream, ask.destRCId, a.destMediaGroupId, a.destLibraryId,
                          a.destMediaAgent.c_str(), a.useSimpleDataTransfer, a.SIDBForceSingleTagBuffer,
                          a.signatureModuleWhere, a.flags, a.DedupFactor);
    else if (ask.version == Version::k80)
        hx.log().DebugJob(kCopyPipelineTag, ask.jobId,
                          "Get MA parameters for AUXCOPY to destCopyId [%lu] destStream [%lu] destRCId [%lu]: "
                          "destMediaGroupId [%lu] destLibraryId [%lu] destMediaAgent [%s] resp.useSimpleDataTransfer "
                          "[%lu] SIDBForceSingleTagBuffer [%lu] signatureModuleWhere [%lu] flags [%lu]",
                          ask.destCopyId, ask.destStream, ask.destRCId, a.destMediaGroupId, a.destLibraryId,
                          a.destMediaAgent.c_str(), a.useSimpleDataTransfer, a.SIDBForceSingleTagBuffer,
                          a.signatureModuleWhere, a.flags);
}

// Called last, once the ends and, for version 90, the write speed are in the answer.
void logPipe(ArchiveManagerHX& hx, const CopyPipelineAsk& ask, const CopyPipelineAnswer& a) {
    const PipelineEnds& e = a.ends;
    if (ask.version == Version::k90)
        hx.log().DebugJob(kCopyPipelineTag, ask.jobId,
                          "Source Interface [%s] Destination Interface [%s] pipelineSrcClientName {%s] "
                          "pipelineDestClientName [%s] pipelineSrcZkdPort [%lu] pipelineSrcEvmgrCPort [%lu] "
                          "pipelineDestZkdPort [%lu] pipelineDestEvmgrCPort [%lu] NWWriteSpeed [%lu] ",
                          e.srcInterface.c_str(), e.destInterface.c_str(), e.srcClientName.c_str(),
                          e.destClientName.c_str(), e.srcZkdPort, e.srcEvmgrCPort, e.destZkdPort, e.destEvmgrCPort,
                          a.NWWriteSpeed);
    else if (ask.version == Version::k80)
        hx.log().DebugJob(kCopyPipelineTag, ask.jobId,
                          "Source Interface [%s] Destination Interface [%s] pipelineSrcClientName [%s] "
                          "pipelineDestClientName [%s] pipelineSrcZkdPort [%lu] pipelineSrcEvmgrCPort [%lu] "
                          "pipelineDestZkdPort [%lu] pipelineDestEvmgrCPort [%lu]",
                          e.srcInterface.c_str(), e.destInterface.c_str(), e.srcClientName.c_str(),
                          e.destClientName.c_str(), e.srcZkdPort, e.srcEvmgrCPort, e.destZkdPort, e.destEvmgrCPort);
}

// The pipe from the source media agent (by its client name) to the media
// group's media agent (version 90 by its client id, the others by its name).
int connectMediaAgents(ArchiveManagerHX& hx, const CopyPipelineAsk& ask, const ArchCopySIDBProp_t& props,
                       const GetMediaGroupInfoRet_t& group, CopyPipelineAnswer& a) {
    ZKClient src(ask.srcMediaAgent, false);
    ZKClient dest = ask.version == Version::k90 ? ZKClient(static_cast<unsigned long>(group.mediaAgentId))
                                                : ZKClient(group.mediaAgentName, true);
    unsigned long srcClientId = 0;
    // The source is resolved before anything else, so an unknown source media agent ends the
    // request before its release is asked for.
    if (const int r = src.getClientId(srcClientId)) {
        hx.log().DebugJob(kCopyPipelineTag, ask.jobId, "getClientId returns error [%d] for srcMediaAgent [%s]", r,
                          ask.srcMediaAgent.c_str());
        return amhx::kStatusNoPairs;
    }
    // Version 70 keeps the signatureModuleWhere that takeMediaGroup() chose, because it has no
    // release check.
    if (ask.version != Version::k70)
        if (const int status = checkSourceRelease(hx, ask, props, src, a)) return status;
    logMediaAgentParameters(hx, ask, a);
    unsigned long destClientId = 0;
    if (const int r = dest.getClientId(destClientId)) {
        hx.log().DebugJob(kCopyPipelineTag, ask.jobId, "getClientId returns error [%d] for destMediaAgent [%s]", r,
                          group.mediaAgentName.c_str());
        return amhx::kStatusNoPairs;
    }
    // Both client ids are known by now. The result of joining the ends is returned unchanged, so a
    // failure there becomes the result of the whole request.
    return connectPipelineEnds(hx, kCopyPipelineTag, ask.jobId, src, srcClientId, dest, destClientId, a.ends);
}

}  // namespace

// Each step reads what earlier ones left in the answer, so the order must stay: dedup properties,
// then media group, then media agents. A failing step returns its status at once and leaves the
// answer partly filled.
int buildCopyPipeline(ArchiveManagerHX& hx, const CopyPipelineAsk& ask, CopyPipelineAnswer& a) {
    // Comes first, so a failure in a later step returns with the stream already marked as in use.
    if (const int status = markDestinationStream(hx, ask, a)) return status;
    ArchCopySIDBProp_t props;
    if (const int status = readDedupProperties(hx, ask, props)) return status;
    takeDedupProperties(ask.version, props, a);
    logDedupParameters(hx, ask, props, a);
    // Added with OR, because takeDedupProperties() may already have set 0x8 and 0x400 for version
    // 90. The bits from the copy flags (0x4, 0x10, 0x20, 0x40) and those that takeMediaGroup()
    // adds (0x1, 0x2, 0x80) do not overlap with them; a new flag must keep to a free bit.
    if (ask.version != Version::k70) a.flags |= copyFlagBits(ask.version, props.o_copyFlags);
    GetMediaGroupInfoRet_t group;
    if (const int status = readMediaGroup(hx, ask, a, group)) return status;
    takeMediaGroup(ask, props, group, a);
    if (const int status = connectMediaAgents(hx, ask, props, group, a)) return status;
    if (ask.version == Version::k90) {
        int speed = 0;  // the copy's throttle; none when it cannot be read
        const int copy = amhx::column32(ask.destCopyId).value_or(0);  // too wide: no copy
        // Speed is set back to 0 on failure in case the call had already written to it. An
        // unreadable throttle therefore does not fail the request.
        if (hx.getAuxCopyThrottleFactor(copy, speed) != 0) speed = 0;
        a.NWWriteSpeed = wide(speed);
    }
    logPipe(hx, ask, a);
    return 0;
}

}  // namespace amhx::datapath
