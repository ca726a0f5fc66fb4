/*
 * Keeps named parameters as table rows behind one read and one write function, which both the
 * getters and the platform's parameter store go through. A read is given no transaction, while a
 * write opens its own. The getters turn a failed read into the same result as a missing row, so
 * their callers cannot tell the two apart.
 */
#include "catalog/access/GlobalParam.h"

#include <charconv>
#include <cstring>

#include "Db/Tbl/NBGlobalParam.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/log/EvDebug.h"
#include "platform/seams/Seams.h"
#include "platform/settings/ZKGlobalParam.h"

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

int readForPlatform(const std::string& name, std::string& value)
{
    const int rc = readGlobalParam(name.c_str(), value);
    // The platform has its own code for a parameter that is not set; other codes pass through
    // unchanged.
    return rc == zk::db::DB_NO_DATA ? ZKGlobalParam::kGlobalParamNotSet : rc;
}

int writeForPlatform(const std::string& name, const std::string& value)
{
    return writeGlobalParam(name.c_str(), value);
}

constexpr GlobalParamStore kTableStore{&readForPlatform, &writeForPlatform};

// The constant exists for its initializer, which registers the store during static initialization;
// kTableStore is constexpr, so it is ready by then.
const bool kStoreRegistered = (ZKGlobalParam::setStore(&kTableStore), true);

// Adds the parameter's row on the transaction: 0 or the database's error.
int insertParam(DBtran& tran, const char* name, const std::string& value, long long now)
{
    NBGlobalParam table(&tran);
    NBGlobalParam_t row;
    std::strncpy(row.name, name, sizeof(row.name) - 1);
    row.value = strdup(value.c_str());
    row.created = now;
    row.modified = now;
    table.setValues(&row);
    return table.rowInsert(true);
}

int leadingInteger(const std::string& text)
{
    int value = 0;
    // Parsing stops at the first character that is not a digit, so "12abc" gives 12, while " 12",
    // "+12" and a number too large for int give 0.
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

int writeGlobalParam(const char* name, const std::string& value)
{
    DBtran tran;
    int rc = tran.startTran();
    if (rc != zk::db::DB_OK)
        return rc;
    const long long now = static_cast<long long>(zk::seams::nowSeconds());
    NBGlobalParam table(&tran);
    table.setWhere("name = '%s'", name);
    rc = table.rowUpdate("value = '%s', modified = %lld", value.c_str(), now);
    // No data from the update means that no row has the name; the insert joins the same
    // transaction, so the commit below covers either path.
    if (rc == zk::db::DB_NO_DATA)
        rc = insertParam(tran, name, value, now);
    if (rc != zk::db::DB_OK) {
        tran.rollbackTran();
        return rc;
    }
    return tran.commitTran();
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
    // A row whose value is empty or null still yields a set optional, holding an empty string.
    return value;
}
