#pragma once
// A pass of a picker over the property rows a read yields: each row becomes
// the held property and its policy is picked.
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"

namespace amhx::retention::picker {

// Picks for every property of the bound read: 0, or -1 when any policy failed
// or the read ended with an error (logged under the operation's name).
template <class Property, class Properties>
int pickEachProperty(Property& property, Properties& properties, EvDebug& log, const char* operation) {
    int result = 0;
    int fetched = 0;
    int rc = 0;
    while ((rc = getNextRow(properties, &fetched, -1, 0)) == zk::db::DB_OK) {
        property.setProp(properties.getDataPtr());
        if (property.pickJobsByPolicy() != 0) result = -1;
    }
    if (rc != zk::db::DB_NO_DATA) {
        log.debug("%s failed. %s", operation, properties.getErrorStr(rc));
        return -1;
    }
    return result;
}

}  // namespace amhx::retention::picker
