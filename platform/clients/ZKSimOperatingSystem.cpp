/*
 * Tells Windows from Unix by the osFamily stored for an operating-system id. Both questions run
 * the same query through family() and compare the number, so an osFamily other than 1 or 2 answers
 * false to both, with code 0.
 */
#include "platform/clients/ZKSimOperatingSystem.h"

#include "platform/db/DBQuery.h"

namespace {
constexpr long long kWindows = 1;
constexpr long long kUnix = 2;
}  // namespace

int ZKSimOperatingSystem::family(int osId, long long& value) {
    zk::db::DBRowValues row;
    int rc = zk::db::queryOneRow(m_tran, "SELECT osFamily FROM simOperatingSystem WHERE id = ?", {osId}, row);
    if (rc == 0) value = zk::db::asInt64(row[0]);
    return rc;
}

int ZKSimOperatingSystem::IsUnix(int osId, bool& isUnix) {
    long long value = 0;
    if (int rc = family(osId, value)) return rc;
    isUnix = value == kUnix;
    return 0;
}

int ZKSimOperatingSystem::IsWindows(int osId, bool& isWindows) {
    long long value = 0;
    if (int rc = family(osId, value)) return rc;
    isWindows = value == kWindows;
    return 0;
}
