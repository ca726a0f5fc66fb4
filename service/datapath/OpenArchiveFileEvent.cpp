/*
 * Asks a catalogue procedure whether a restore job's opening of an archive file still needs an
 * operator event, and raises the event when it does. The ids go in as 32-bit values, and one row
 * comes back with a flag and the texts that are then streamed into the event. No state is kept
 * here: the rule of one event per restore job rests on the procedure's flag. A standard exception
 * on the way is logged and becomes 0.
 */
#include "frame/ArchiveManagerHX.h"
#include "service/datapath/OpenArchiveFileEvent.h"

#include <exception>

#include "Db/Proc/ArchFileOpenEventConfig.h"
#include "catalog/access/CatalogReads.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"
#include "platform/log/EvEvent.h"

namespace {
constexpr const char* kTag = "ArchiveManagerHX::logOpenArchiveFileEvent";
constexpr int kEventOpenArchiveFile = 0x0D0000D8;
}  // namespace

int amhx::datapath::logOpenArchiveFileEvent(uint64_t restoreJobId, uint64_t archFileId, uint64_t copyId,
                                            uint32_t quadrelId, uint64_t) {
    EvDebug log;
    const auto job = static_cast<long long>(restoreJobId);
    try {
        EvEvent event;
        ArchFileOpenEventConfig proc(nullptr);
        // Ids too wide for their inputs name no archive file and no restore job.
        const auto ids = amhx::columns32(archFileId, quadrelId, copyId, restoreJobId);
        int state = 0;
        if (ids) proc.setValues((*ids)[0], (*ids)[1], (*ids)[2], (*ids)[3], kEventOpenArchiveFile);
        // An id that did not fit stops here before the procedure runs, since its inputs were not
        // set.
        if (!ids || getNextRow(proc, &state, -1, 0) != zk::db::DB_OK) {
            log.DebugJob(kTag, job,
                         "Failed to retrieve information to show events for input parameters restore job [%lld], "
                         "aFileId [%lu], copyId [%lu], quadrelid [%u]",
                         job, static_cast<unsigned long>(archFileId), static_cast<unsigned long>(copyId), quadrelId);
            return 0;
        }
        // The row is read in place, so proc has to stay alive until the event is sent.
        const ArchFileOpenEventConfig_t& row = *proc.getDataPtr();
        const bool detail = EvDebug::getDebugLevel() >= kDebugSteps;
        if (detail)
            log.DebugJob(kTag, job,
                         "SP output AddEvent [%d], backupjobid [%d], groupname [%s], copyname [%s] backupstarttime "
                         "[%s] subclientname [%s]",
                         row.o_addEvent, row.o_backupJobId, row.o_archGroupName, row.o_archGroupCopyName,
                         row.o_asciiTime, row.o_subclientName);
        // A flag of 0 means an earlier call raised the event, which counts as success and returns
        // 1.
        if (row.o_addEvent == 0) {
            if (detail)
                log.DebugJob(kTag, job,
                             "Open archive file event already logged, not generating event again for the same "
                             "restore job.");
            return 1;
        }
        // The backup job's id goes into the event's arguments, while the restore job's id is
        // handed to MajorEvent.
        event << row.o_backupJobId << row.o_archGroupName << row.o_archGroupCopyName << row.o_asciiTime
              << row.o_subclientName;
        event.MajorEvent(kEventOpenArchiveFile, job, 0);
        return 1;
    } catch (const std::exception&) {
        log.DebugJob(kTag, job, "Caught Exception!!!");
        return 0;
    }
}
