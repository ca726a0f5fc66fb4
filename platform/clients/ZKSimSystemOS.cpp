/*
 * Looks up an operating system and keeps its id; an unknown id and a failed query both give false
 * and leave the id found before.
 */
#include "platform/clients/ZKSimSystemOS.h"

#include "platform/db/DBQuery.h"

bool ZKSimSystemOS::lookupSystemOS(unsigned long osId) {
    zk::db::DBRowValues row;
    if (zk::db::queryOneRow(nullptr, "SELECT id FROM simOperatingSystem WHERE id = ?", {static_cast<long long>(osId)},
                            row) != 0)
        return false;
    m_osId = static_cast<unsigned long>(zk::db::asInt64(row[0]));
    return true;
}
