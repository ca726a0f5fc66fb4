/*
 * Keeps, for each message name, the shortest and longest handling time and the number of calls,
 * and writes them to a log of their own at intervals. A caller first has the switch read with
 * setDiagnosticLogging, then reports each measured time to setPerfCounters and calls
 * dumpPerfResultToLog, which writes only when enough time has passed. While the switch is unread
 * or off, both return without touching the table. The totals survive a dump and are cleared only
 * when the switch is read again under a new settings generation.
 */
#include <memory>

#include "frame/ArchiveManagerHX.h"
#include "frame/GlobalLocks.h"
#include "platform/counters/Counters.h"
#include "platform/settings/Settings.h"
#include "platform/settings/ZKPlatformInfo.h"

// The timing statistics of the dispatcher: process-wide, under g_Lock. The
// switch is read once per process; a new settings generation (tests only)
// reads it again and starts the table over.
namespace {

constexpr unsigned int kTimingLogId = 0x10D0CF6A;
constexpr int kLogVersions = 10;
// A lower bound, not a timer: nothing is written until a call to dumpPerfResultToLog finds more
// than 150 seconds on the watch, and exactly 150.0 is not enough.
constexpr double kDumpIntervalSeconds = 150.0;
constexpr const char* kDumpTag = "dumpPerfResultToLog";

// Names the table holds from the start, in seeding order; names of other
// messages get their row on first use.
constexpr const char* kSeededNames[] = {
    "ZKA_GET_AFILELISTFORSAP61_REQ", "ZKA_GET_AFILENAMELISTBYJOB50_REQ", "ZKA_GET_JOBLISTBYAPPID60_REQ",
    "ZKA_GET_JOBLISTBYINSTANCEID80_REQ", "ZKA_GET_AFILEIDBYNAMEDBCOPYPREC_REQ", "ZKA_ALLOC_AFILEID_REQ",
    "ZKA_CREATE_ARCHIVEFILE_REQ", "ZKA_CHECKAFILECOPYEXISTS_REQ", "ZKA_DEL_AFILE_REQ",
    "ZKA_DELETE_ARCHIVE_FILES_REQ", "ZKA_DEL_AFILE_BY_CROSS_CHECK_REQ", "ZKA_CREATE_AFILE_COPY_REQ",
    "ZKA_FIN_AFILE_COPY_REQ", "ZKA_GET_AFILEIDBYTIMEDS_REQ", "ZKA_GET_AFILEIDBYTIMECYCLE_REQ",
    "ZKA_GET_AFILEBYNAME61_REQ", "ZKA_GET_AFILEBYNAME80_REQ", "ZKA_GET_AFILE_CHUNKS_BY_NAME_REQ",
    "ZKA_GET_AFILE_DATATYPE_REQ", "ZKA_GET_ARCHGROUP_REQ", "ZKA_GET_CHUNK_MAP_REQ", "ZKA_GET_DEFAULTAGROUPCOPY_REQ",
    "ZKA_GET_MEDIAAGENT50_REQ", "ZKA_GET_OLDESTAFILE_REQ", "ZKA_GET_PIPE_CONFIG_REQ", "ZKA_LIST60_REQ",
    "ZKA_GET_HUBRIXTIME_REQ", "ZKA_CONVERT_PRECTOCOPYID_REQ", "ZKA_CONVERT_COPYIDTOPREC_REQ",
    "ZKA_GET_PIPECONFIGBYCLIENTS_REQ", "ZKA_LIST_AFILEINFO_REQ", "ZKA_LIST_AFILEINFOBYNAME_REQ",
    "ZKA_GET_AFILEINFO_REQ", "ZKA_GET_AFILEINFODS70_REQ", "ZKA_GET_MAXDRVSINDRVPOOL_REQ",
    "ZKA_SET_AFILEOBJNAME_REQ", "ZKA_GET_LASTAFILEBYAPP_REQ", "ZKA_GET_LASTAFILEBYAPP_80_REQ",
    "ZKA_LISTFULLANDLOGSFORE2K60_REQ", "ZKA_LISTBYTIMEFORE2K60_REQ", "ZKA_GET_UNIQUEFILEID_REQ",
    "ZKA_CHECKVOLFORAFILES_REQ", "ZKA_GET_AGROUPCOPYINFO_REQ", "ZKA_RELEASESTREAM_REQ", "ZKA_CREATE_DB2ARCHLOG_REQ",
    "ZKA_LISTDB2LOGSBYTIME60_REQ", "ZKA_LISTDB2LOGSBYTIME80_REQ", "ZKA_LISTDB2LOGSBYLOGNUMBER60_REQ",
    "ZKA_LISTDB2LOGSBYLOGNUMBER80_REQ", "ZKA_SETCHUNKCCLIP_REQ", "ZKA_GETAFILECCLIP_REQ",
    "ZKA_LISTSYSTEMSTATEAFILES60_REQ", "ZKA_GET_PIPELINEINFO70_REQ", "ZKA_GET_PIPELINEINFO80_REQ",
    "ZKA_GET_COPYPIPELINEINFO70_REQ", "ZKA_GET_COPYPIPELINEINFO80_REQ", "ZKA_GET_COPYPIPELINEINFO90_REQ",
    "ZKA_CLOSE_CHUNK_REQ", "ZKA_CLOSE_CHUNK_80_REQ", "ZKA_CLOSE_CHUNK_100_REQ", "ZKA_GET_CLOSECHUNKINFO_REQ",
    "ZKA_GET_CLOSECHUNKINFO_80_REQ", "ZKA_GET_CLOSECHUNKINFO_100_REQ", "ZKA_GET_CHUNK70_REQ",
    "ZKA_GET_NEXTCHUNK70_REQ", "ZKA_GET_COMPRESSIONSETTING_REQ", "ZKA_GET_AFILECOPYSIZE_REQ",
    "ZKA_GET_NEWCHUNKID_REQ", "ZKA_GET_DATAMOVERTYPE_REQ", "ZKA_GET_ARCHFILEMEDIA61_REQ", "ZKA_GET_BACKUPSIZE_REQ",
    "ZKA_GET_AFILE_ENC_KEY_REQ", "ZKA_GET_AFILE_ENC_KEY_70_REQ", "ZKA_FORGET_BACKUP_ENC_KEY_REQ",
    "ZKA_FORGET_RESTORE_ENC_KEYS_REQ", "ZKA_AFILE_TO_CLIENT_ID_REQ", "ZKA_REMEMBER_RESTORE_PASSPHRASE_REQ",
    "ZKA_SET_VOLUMEID_FOR_CHUNK_REQ", "ZKA_SET_VOLUMEID_FOR_CHUNK_80_REQ", "ZKA_GET_COPYIDBYAFILECOPYPREC50_REQ",
    "ZKA_GET_AGINGRULE70_REQ", "ZKA_FREE_PIPELINECOUNT_REQ", "ZKA_GET_MEDIAGROUPLIST_REQ",
    "ZKA_REPLACE_INDEX_FILE_REQ", "ZKA_GET_SUBCLIENT_MOUNTPATH_LIST_REQ", "ZKA_GET_LAST_AFILE_OF_CYCLE_REQ",
    "ZKA_GET_LASTAFILE_FOREACHCYCLE_REQ", "ZKA_GET_ARCHGROUP_INFO_FOR_MA_REQ", "ZKA_SET_ARGINGRULE_THRESHOLD_REQ",
    "ZKA_GET_DATAPIPECONFIGINFO_REQ", "ZKA_GET_LASTCHUNK_OF_AFILE_REQ", "ZKA_SET_LASTCHUNK_OF_AFILE_REQ",
    "ZKA_GET_MANGLED_INTERFACE_PAIR_REQ", "ZKA_GET_MANGLED_DIP_LIST_REQ", "ZKA_GET_RESOURCE_RESERVATION_REQ",
    "ZKA_SET_CONTENT_INDEXING_STATS_REQ", "ZKA_SET_CONTENT_INDEXING_STATS_80_REQ",
    "ZKA_SET_CONTENT_INDEXING_STATS_100_REQ", "ZKA_GET_AFILE_LIST_REQ", "ZKA_GET_AFILE_LIST_110_REQ",
    "ZKA_DATA_TO_INDEX_TIMESTAMP_REQ", "ZKA_WAS_ERASE_MIGRATED_DATA_DONE_REQ", "ZKA_GET_CONTENT_INDEX_ENGINES_REQ",
    "ZKA_GET_MEDIAAGENT_NAME_BY_JOBID_REQ", "ZKA_GET_CHUNK_HW_ENCRYPTION_KEYS_REQ",
    "ZKA_RESET_ALLOCATED_STREAM_REQ", "ZKA_GET_DB2_BACKUP_LIST_REQ", "ZKA_LIST_SILO_CHUNK_REQ",
    "ZKA_GET_SNAP_TIMESTAMP_REQ", "ZKA_GET_ARCHFILELIST_FOR_JOB_REQ", "ZKA_GET_AFINFO_FOR_SNAPJOB_REQ",
    "ZKA_SET_SILO_VOLUME_DONE_REQ", "ZKA_LOAD_ARCH_FILE_SIZES_REQ", "ZKA_SET_TRANS_DEDUP_DATA_SIZE_REQ",
    "ZKA_GET_ARCH_FILE_LIST_BY_TIME_REQ", "ZKA_GET_MINABLE_JOB_LIST_REQ", "ZKA_SET_COPY_CLIENT_CACHE_DB_FLAGS_REQ",
    "ZKA_GET_COPY_PROPERTIES_REQ", "ZKA_LIST_AFILEID_BY_APPID_REQ", "ZKA_GET_REPLICATION_DATAPATH_INFO_REQ",
    "ZKA_GET_WBA_BACKUPTIME_BY_CLIENTID_REQ", "ZKA_GET_OLDEST_AFILE_BY_APP_REQ", "ZKA_SET_DDB_RECOVER_STATS_REQ",
    "ZKA_LIST_DDB_FOR_ARCHIVE_REQ", "ZKA_INVALIDATE_ARCH_FILES_BY_JOB_REQ", "ZKA_GET_PIPELINEINFO90_REQ",
    "ZKA_SET_DDB_RECOVER_SUBSTORESTATS_REQ", "ZKA_GET_AFILELIST_BYNAMEPATTERN_100_REQ",
    "ZKA_GET_OLDEST_AFILE_APPID_LIST_REQ", "ZKA_GET_NEXTCHUNK100_REQ", "ZKA_GET_CHUNK100_REQ",
    "ZKA_GET_COPY_APP_REGION_MAP_REQ", "ZKA_GET_AFILELISTFORSAP110_REQ", "ZKA_GET_ZKPWD_V5_ENC_KEY_REQ",
};
// Adding or removing a seeded name fails the build until this count is changed with it.
static_assert(std::size(kSeededNames) == 134);

// The one set of state behind the four ArchiveManagerHX methods below, each of which takes g_Lock
// before it touches a member.
struct PerfStats {
    bool bPerfMapSet = false;
    std::map<std::string, mapDetail> m_msgProcTime;
    // Declared before perfStatsLog, which is given its address: members are destroyed in reverse
    // order, so the log goes first and its pointer stays valid to the end.
    EvDebugFileInstance perfStatsFileInstance;
    std::unique_ptr<EvDebug> perfStatsLog;
    CStopWatch m_watch;
    // Has a meaning only once diagnosticLogging is 0 or 1; the initial 0 could equal a real
    // generation, so the switch is tested along with it.
    uint64_t readGeneration = 0;
};

PerfStats& stats() {
    static PerfStats s;
    return s;
}

// Under g_Lock, held by the caller.
void createDiagMap(PerfStats& s) {
    // The loop assigns zeroed rows, so running it over a filled table would wipe the collected
    // times.
    if (s.bPerfMapSet) return;
    for (const char* name : kSeededNames) s.m_msgProcTime[name] = mapDetail{name, 0.0, 0.0, 0};
    s.bPerfMapSet = true;
}

// Under g_Lock: forgets the table of an earlier settings generation.
void startOver(PerfStats& s) {
    s.m_msgProcTime.clear();
    // Must go with the clear: with the flag left set, createDiagMap would return early and the
    // table would stay without its seeded rows.
    s.bPerfMapSet = false;
}

void openTimingLog(PerfStats& s) {
    // The log outlives a settings generation; switching off and on again goes on using the same
    // object.
    if (s.perfStatsLog) return;
    auto log = std::make_unique<EvDebug>(&s.perfStatsFileInstance);
    log->initialize(kTimingLogId, 0, false, "");
    log->setDefaultMaxVersion(kLogVersions);
    // Stored only after the set-up calls, so an exception in one of them leaves the pointer empty
    // and a later call tries again.
    s.perfStatsLog = std::move(log);
}

}  // namespace

// -1 until the switch is first read, then 0 for off or 1 for on. Being atomic, it can be read
// without g_Lock.
std::atomic<int> ArchiveManagerHX::diagnosticLogging{-1};

void ArchiveManagerHX::setDiagnosticLogging() {
    ZkCriticalSectionLock lock(&g_Lock);
    PerfStats& s = stats();
    uint64_t generation = zk::settings::generation();
    // An off result is remembered as well, so a later call in the same generation does not read
    // the setting again.
    if (diagnosticLogging >= 0 && s.readGeneration == generation) return;
    if (diagnosticLogging >= 0) startOver(s);
    // Noted before the setting is read, so a generation that begins during the read is noticed by
    // the next call.
    s.readGeneration = generation;

    unsigned long long value = 0;
    ZKPlatformInfo().getNumber("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", &value);
    if (value == 0) {
        diagnosticLogging = 0;
        return;
    }
    // The switch turns on only once the log exists, so that no dump writes
    // through a missing log.
    openTimingLog(s);
    s.m_watch.Init("ArMgrPerfLogs", 0);
    s.m_watch.Reset();
    s.m_watch.Start();
    // startOver has cleared the flag if an earlier generation filled the table, so this seeds
    // fresh zero rows.
    createDiagMap(s);
    diagnosticLogging = 1;
}

void ArchiveManagerHX::setPerfCounters(const std::string& name, double seconds) {
    ZkCriticalSectionLock lock(&g_Lock);
    // Covers both -1 and 0, so a time reported before the switch is read is dropped.
    if (diagnosticLogging <= 0) return;
    PerfStats& s = stats();
    // A name that was not seeded gets its row here through operator[].
    mapDetail row = s.m_msgProcTime[name];
    row.name = name;
    if (seconds > row.max) row.max = seconds;
    // A min of 0.0 stands for no time yet, since no positive time could be below it. Times of 0.4,
    // 0.2 and 0.9 seconds give min 0.4, then 0.2, then 0.2 again, with max 0.9 and count 3.
    if (row.min > seconds || row.min == 0.0) row.min = seconds;
    ++row.count;
    s.m_msgProcTime[name] = row;
}

// Every dump writes the totals since the process started.
void ArchiveManagerHX::dumpPerfResultToLog() {
    ZkCriticalSectionLock lock(&g_Lock);
    if (diagnosticLogging <= 0) return;
    PerfStats& s = stats();
    // Stopped to take the reading and started again on both paths below, so the writing itself
    // falls outside the measured interval.
    s.m_watch.Stop();
    if (s.m_watch.Time() > kDumpIntervalSeconds) {
        // The map is ordered by key, so the lines come out sorted by message name, not in seeding
        // order.
        for (const auto& [key, row] : s.m_msgProcTime) {
            // Leaves out seeded names for which no time has been reported.
            if (row.count > 0)
                s.perfStatsLog->Debug(kDumpTag, "%s\t\t\t\t\t\t\t%f\t\t%f\t\t%d", row.name.c_str(), row.min, row.max,
                                      row.count);
        }
        s.perfStatsLog->Debug(kDumpTag, "\n\n\n\n\n");
        // Only the watch goes back to zero; the rows keep their values, so the next dump includes
        // these calls again.
        s.m_watch.Reset();
    }
    s.m_watch.Start();
}

std::map<std::string, mapDetail> ArchiveManagerHX::perfTable() {
    ZkCriticalSectionLock lock(&g_Lock);
    // The returned copy is made before the lock is released, so the caller can walk it while other
    // threads go on reporting times. It is empty while the switch is unread or off.
    return stats().m_msgProcTime;
}
