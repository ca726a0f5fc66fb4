/*
 * Reads named settings from NBGlobalParam and turns their text into typed answers. readGlobalParam
 * runs the query; the two flag getters reach it through readLogged, which logs failures, while
 * getCurrentMasterKeyId calls it directly and drops the error code. Nothing is cached here, so
 * each call queries the table again.
 */
#include "service/common/GlobalParam.h"

#include <charconv>

#include "Db/Tbl/NBGlobalParam.h"
#include "platform/log/EvDebug.h"

namespace {

// The parameter's text, or nothing; a failure other than "no row" is logged.
std::optional<std::string> readLogged(const char* name, EvDebug& log, const char* tag)
{
    std::string value;
    const int rc = readGlobalParam(name, value);
    if (rc == 0)
        return value;
    if (rc != 100)
        log.Debug(tag, "Failed to read global params. Error [%d]", rc);
    return std::nullopt;
}

int leadingInteger(const std::string& text)
{
    int value = 0;
    // Parsing stops at the first character that cannot continue the number, so "12abc" gives 12.
    // Text that starts with a space or a plus sign, or a number too large for int, gives 0.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() ? value : 0;
}

}  // namespace

int readGlobalParam(const char* name, std::string& value)
{
    NBGlobalParam table(nullptr);
    table.setWhere("name = '%s'", name);
    // No key makes names unique: of several rows, the first in id order counts.
    table.setTop(1);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc == 0) {
        const char* text = table.getDataPtr()->value;
        value.assign(text ? text : "");
    }
    return rc;
}

bool isQueueConflictingAuxCopyJobsOn(EvDebug& log, const char* tag)
{
    const auto value = readLogged("QueueConflictingAuxCopyJobs", log, tag);
    return value && *value == "1";
}

int getOrphanChunkListingFlags(EvDebug& log, const char* tag)
{
    const auto value = readLogged("EnableOrphanChunkListing", log, tag);
    return value ? leadingInteger(*value) : 0;
}

std::optional<std::string> getCurrentMasterKeyId()
{
    std::string value;
    if (readGlobalParam("ZkPwdV5_MasterKeyId", value) != 0)
        return std::nullopt;
    return value;
}
