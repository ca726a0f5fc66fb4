// The backup images of a DB2 instance and backup set: one element per image
// timestamp and database node, with the streams (archive files) counted. The
// timestamp and the node are cut out of the archive-file names, which begin
// with "<instance>_<backup set>_NODE"; Documentum names its instance and
// database through instance properties.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Db/Proc/archFileForDB2Backupset.h"
#include "Db/Tbl/APP_BackupSetName.h"
#include "Db/Tbl/APP_InstanceName.h"
#include "Db/Tbl/APP_InstanceProp.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/ArchFileCopyFlags.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListQueryArgs.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "service/afilequeries/DB2QueryRecords.h"

using amhx::idValue;

namespace {
// Builds the image list by running one procedure over the backup set's archive files and folding
// its rows by timestamp and node. Names are resolved first, because their lengths fix the position
// at which each file name is cut; the time bounds are also prepared before the first row. Each row
// then either raises the stream count of a listed image or, if within the bounds, appends a new
// one. The caller's list is never cleared, so elements already in it take part in the matching.
constexpr const char* kTag = "ArMgrHX::getDB2BackupList";
constexpr int kFailed = -1;
constexpr uint64_t kDocumentumType = 128;
constexpr uint64_t kBoundsOnTimestamps = 0x1;
constexpr uint64_t kProcedureOption = 0x2;
// Fourteen nines, the largest number a 14-character timestamp can give, so as the default upper
// bound it shuts out no image.
constexpr int64_t kLatestTimestamp = 99999999999999LL;
constexpr size_t kNodeLength = 4;
constexpr size_t kTimestampLength = 14;
using archmgr::catalog::values::kAgedCopyFlag;

struct ImageNames {
    std::string instance;
    std::string backupSet;
};

// Both ends are inclusive. Their unit depends on onTimestamps: YYYYMMDDhhmmss numbers when set,
// otherwise plain seconds compared with the file's creation time. The two must not be mixed.
struct TimeBounds {
    bool onTimestamps = false;
    int64_t lower = 0;
    int64_t upper = kLatestTimestamp;
};

// Unix seconds as the decimal number YYYYMMDDhhmmss of their local time; a
// time past the year 9999 is later than every such number.
int64_t timestampNumber(uint64_t seconds) {
    const time_t when = static_cast<time_t>(seconds);
    struct tm local {};
    // The value returned here is one above the largest timestamp: as a lower bound it excludes
    // every image, as an upper bound none.
    if (when < 0 || !localtime_r(&when, &local) || local.tm_year + 1900 > 9999) return kLatestTimestamp + 1;
    // Each field gets its own decimal places, so numeric order is time order: 5 March 2024,
    // 07:08:09 gives 20240305070809. The LL factors keep the products in 64 bits, which the year
    // alone needs.
    return (local.tm_year + 1900) * 10000000000LL + (local.tm_mon + 1) * 100000000LL + local.tm_mday * 1000000LL +
           local.tm_hour * 10000LL + local.tm_min * 100LL + local.tm_sec;
}

TimeBounds timeBounds(const GetDB2BackupListArgs_t& args) {
    TimeBounds bounds;
    // The flag counts only when at least one time is given. With both zero the defaults stay and
    // the creation time is compared.
    bounds.onTimestamps = (args.flags & kBoundsOnTimestamps) && (args.firstTime != 0 || args.lastTime != 0);
    auto bound = [&](uint64_t time) {
        return bounds.onTimestamps ? timestampNumber(time) : static_cast<int64_t>(time);
    };
    // Zero means that no bound was given, so the default on that side is kept.
    if (args.firstTime != 0) bounds.lower = bound(args.firstTime);
    if (args.lastTime != 0) bounds.upper = bound(args.lastTime);
    return bounds;
}

// The part of a name from a position on, at most count characters; empty
// when the name ends before the position.
std::string cut(const char* name, size_t from, size_t count) {
    // Looking no further than from + count is enough to tell where the piece ends. For
    // "db2_SALES_NODE0003", cutting 4 from position 14 gives "0003"; cutting 14 from position 19
    // gives an empty string, as the name has 18 characters.
    const size_t length = strnlen(name, from + count);
    return from < length ? std::string(name + from, length - from) : std::string();
}

// A decimal number read as scanf reads one (leading blanks and a sign allowed).
bool readNumber(const std::string& text, long long& value) { return sscanf(text.c_str(), "%lld", &value) == 1; }

// Searches from the end, so a file of the image added last is matched at the first comparison. The
// pointer leads into the vector and holds only until the next push_back.
DB2BackupListEl_t* findImage(std::vector<DB2BackupListEl_t>& list, const std::string& timeStamp, int64_t node) {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (timeStamp == it->timeStamp && it->nodeNumber == node) return &*it;
    return nullptr;
}

// Everything except the stream count is taken from the image's first listed file; later files
// don't change these values.
DB2BackupListEl_t newImage(const ArchFileForDB2Backupset_t& row, const std::string& timeStamp, int64_t node) {
    DB2BackupListEl_t el;
    snprintf(el.timeStamp, sizeof(el.timeStamp), "%s", timeStamp.c_str());
    el.nodeNumber = node;
    el.numStreams = 1;
    el.initFrom = row.r_initFrom;
    // Mode is bit 1 and type is bit 3 of the attributes: 2 gives mode 1 and type 0, 8 gives mode 0
    // and type 1, 10 gives 1 for both.
    el.backupMode = (row.r_attributes >> 1) & 1;
    el.backupType = (row.r_attributes >> 3) & 1;
    el.backupLevel = row.r_backupLevel;
    el.backupSize = row.r_physicalSize;
    el.isAged = (row.r_afcFlags & kAgedCopyFlag) != 0;
    return el;
}
int readDocumentumNames(EvDebug& log, uint64_t instanceId, ImageNames& names) {
    APP_InstanceProp props(nullptr);
    props.setIsolationType(amhx::kIsolationNoTran);
    props.setWhere(
        "componentNameId = %lld AND modified = 0 AND attrName IN ('Oracle SID', 'DOCUMENTUM DB2 Database Name')",
        idValue(instanceId));
    int state = 0;
    int rows = 0;
    int rc;
    while ((rc = getNextRow(props, &state, -1, 0)) == zk::db::DB_OK) {
        ++rows;
        const APP_InstanceProp_t& prop = *props.getDataPtr();
        // A null value becomes an empty name, which the check after the loop rejects.
        const char* value = prop.attrVal ? prop.attrVal : "";
        if (strcmp(prop.attrName, "Oracle SID") == 0) names.instance = value;
        if (strcmp(prop.attrName, "DOCUMENTUM DB2 Database Name") == 0) names.backupSet = value;
    }
    if (rc != zk::db::DB_NO_DATA) {
        log.Debug(kTag, "Failed to get Documentum instance name and default backupset name by instanceId [%lu]. %s",
                  static_cast<unsigned long>(instanceId), props.getErrorStr(rc));
        return kFailed;
    }
    // Exactly one row for each property is expected. A missing, repeated or empty one fails the
    // call, since a wrong name length would shift every later cut.
    if (rows != 2 || names.instance.empty() || names.backupSet.empty()) {
        log.Debug(kTag,
                  "Failed to get Documentum instance name and default backupset name by instanceId [%lu]. Got "
                  "numRows [%d] instance name [%s] backupset name [%s].",
                  static_cast<unsigned long>(instanceId), rows, names.instance.c_str(), names.backupSet.c_str());
        return kFailed;
    }
    return 0;
}

// Looks up the two names by id, one after the other. A missing row is a failure like any other
// database error, because without both names the node's position can't be computed.
int readPlainNames(EvDebug& log, uint64_t instanceId, uint64_t backupSetId, ImageNames& names) {
    APP_InstanceName instances(nullptr);
    instances.setIsolationType(amhx::kIsolationNoTran);
    instances.setWhere("id = %lld", idValue(instanceId));
    int rc = getOneRow(instances, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log.Debug(kTag, "Failed to get name of instance [%lu]. %s", static_cast<unsigned long>(instanceId),
                  instances.getErrorStr(rc));
        return kFailed;
    }
    names.instance = instances.getDataPtr()->name;
    APP_BackupSetName backupSets(nullptr);
    backupSets.setIsolationType(amhx::kIsolationNoTran);
    backupSets.setWhere("id = %lld", idValue(backupSetId));
    rc = getOneRow(backupSets, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log.Debug(kTag, "Failed to get name of backupSet [%lu]. %s", static_cast<unsigned long>(backupSetId),
                  backupSets.getErrorStr(rc));
        return kFailed;
    }
    names.backupSet = backupSets.getDataPtr()->name;
    return 0;
}

// Counts a stream of an image already listed, or lists a new image whose time
// lies within the bounds.
void addImageFile(EvDebug& log, const ArchFileForDB2Backupset_t& row, size_t nodeAt, const TimeBounds& bounds,
                  std::vector<DB2BackupListEl_t>& list) {
    // The extra 1 steps over the single character between node and timestamp.
    const std::string timeStamp = cut(row.r_fileName, nodeAt + kNodeLength + 1, kTimestampLength);
    long long node = 0;
    if (!readNumber(cut(row.r_fileName, nodeAt, kNodeLength), node)) {
        // An unreadable node doesn't drop the file: it is logged and grouped under node 0.
        node = 0;
        log.Debug(kTag, "Unable to read node number from ArchFile [%d] ArchFileName [%s]", row.r_afileId,
                  row.r_fileName);
    }
    // Matching comes before the bounds check, so further streams of a listed image are counted
    // without testing their own time. A file the bounds reject leaves no element behind, and the
    // next file of that image is tested afresh.
    if (DB2BackupListEl_t* image = findImage(list, timeStamp, node)) {
        ++image->numStreams;
        return;
    }
    long long time = row.r_creationTime;
    // An unreadable or negative timestamp counts as 0: any lower bound above 0 excludes it, while
    // an upper bound alone lets it through.
    if (bounds.onTimestamps && (!readNumber(timeStamp, time) || time < 0)) time = 0;
    if (time < bounds.lower || time > bounds.upper) return;
    list.push_back(newImage(row, timeStamp, node));
}
}  // namespace

int ArchiveManagerHX::getDB2BackupList(GetDB2BackupListArgs_t* args, std::vector<DB2BackupListEl_t>* list) {
    // A negative value means the caller made no choice. The configured option is written back into
    // the caller's arguments.
    if (args->includeAgedData < 0) args->includeAgedData = getIncludeAgedDataOption();
    const TimeBounds bounds = timeBounds(*args);
    ImageNames names;
    const int namesRc = args->appType == kDocumentumType
                            ? readDocumentumNames(log(), args->instance, names)
                            : readPlainNames(log(), args->instance, args->backupSet, names);
    if (namesRc != 0) return kFailed;
    // For instance "db2" and backup set "SALES" this is 3 + 1 + 5 + 5 = 14, the index of the first
    // node digit in "db2_SALES_NODE0003".
    const size_t nodeAt = names.instance.size() + 1 + names.backupSet.size() + strlen("_NODE");

    int rc = zk::db::DB_NO_DATA;  // numbers wider than their inputs name no archive file
    ArchFileForDB2Backupset proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    if (const auto ids =
            amhx::columns32(args->client, args->appType, args->instance, args->backupSet, args->copyPrec)) {
        proc.setValues((*ids)[0], (*ids)[1], (*ids)[2], (*ids)[3], (*ids)[4], args->includeAgedData,
                       (args->flags & kProcedureOption) ? 1 : 0);
        int state = 0;
        while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK)
            addImageFile(log(), *proc.getDataPtr(), nodeAt, bounds, *list);
    }
    // The loop ends on any code but DB_OK, and only no data is a normal end. After a failure,
    // images already appended stay in the list.
    if (rc != zk::db::DB_NO_DATA) {
        log().Debug(kTag,
                    "Cursor GetDB2AFCopyListByBackupSet failed for APP_Client [%lu] appType [%lu] instance [%lu] "
                    "backupSet [%lu] copyPrec [%lu] firstTime [%lu] lastTime [%lu]. %s",
                    static_cast<unsigned long>(args->client), static_cast<unsigned long>(args->appType),
                    static_cast<unsigned long>(args->instance), static_cast<unsigned long>(args->backupSet),
                    static_cast<unsigned long>(args->copyPrec), static_cast<unsigned long>(args->firstTime),
                    static_cast<unsigned long>(args->lastTime), proc.getErrorStr(rc));
        return kFailed;
    }
    setDiagnosticLogging();
    if (diagnosticLogging > 0) {
        log().DebugLvl(kTag, kDebugArguments,
                       "Input:  client[%lu] appType[%lu] instance[%lu] backupSet[%lu] copyPrec[%lu] firstTime[%lu] "
                       "lastTime[%lu]",
                       static_cast<unsigned long>(args->client), static_cast<unsigned long>(args->appType),
                       static_cast<unsigned long>(args->instance), static_cast<unsigned long>(args->backupSet),
                       static_cast<unsigned long>(args->copyPrec), static_cast<unsigned long>(args->firstTime),
                       static_cast<unsigned long>(args->lastTime));
        // Logged from the last element to the first; the returned list keeps the order in which
        // images were first listed.
        for (auto it = list->rbegin(); it != list->rend(); ++it)
            log().Debug(kTag,
                        "Output: timeStamp[%s] backupLevel[%ld] numStreams[%ld] initFrom[%ld] backupMode[%ld] "
                        "backupType[%ld] isAged[%d]",
                        it->timeStamp, static_cast<long>(it->backupLevel), static_cast<long>(it->numStreams),
                        static_cast<long>(it->initFrom), static_cast<long>(it->backupMode),
                        static_cast<long>(it->backupType), it->isAged ? 1 : 0);
    }
    return 0;
}
