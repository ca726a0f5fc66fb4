/*
 * Answers the proxy look-up with one query joining clients to their properties, and the user
 * look-up with a fixed refusal.
 */
#include "platform/jobs/JMAppMgr.h"

#include "platform/db/DBQuery.h"

// The two job ids do not affect the choice. A null property counts as 0, and only property rows
// with modified = 0 are considered.
bool JMAppMgr::getProxyForVSAAppAware(unsigned long, unsigned long, unsigned long& proxyId, std::string& hostName) {
    zk::db::DBRowValues row;
    int rc = zk::db::queryOneRow(nullptr,
                                 "SELECT C.id, C.net_hostname FROM APP_Client C JOIN APP_ClientProp P"
                                 " ON P.componentNameId = C.id AND P.attrName = 'isVSAProxy' AND P.modified = 0"
                                 " WHERE CAST(COALESCE(P.attrVal, '0') AS INTEGER) <> 0 AND C.net_hostname <> ''"
                                 " ORDER BY C.id LIMIT 1",
                                 {}, row);
    if (rc != 0) return false;
    proxyId = static_cast<unsigned long>(zk::db::asInt64(row[0]));
    hostName = zk::db::asText(row[1]);
    return true;
}

bool JMAppMgr::getFirstUserID(unsigned long&) { return false; }
