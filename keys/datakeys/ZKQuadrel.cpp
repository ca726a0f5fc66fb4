/*
 * Reads one APP_Quadrel row by id; both getters run the same query and drop the text they do not
 * need.
 */
#include "keys/datakeys/ZKQuadrel.h"

#include "Db/Tbl/APP_Quadrel.h"

int ZKQuadrel::read(std::string& guid, std::string& name, DBtran* tran) const {
    APP_Quadrel table(tran);
    if (tran == nullptr) table.setIsolationType(4);
    table.setWhere("id = %d", m_id);
    const int rc = getOneRow(&table, false, -1, 0);
    // On failure the caller's string is left unchanged.
    if (rc != 0) return rc;
    guid = table.getDataPtr()->hxGUID;
    name = table.getDataPtr()->aliasName;
    return 0;
}

int ZKQuadrel::getQuadrelGUID(std::string& guid, DBtran* tran) const {
    std::string name;
    return read(guid, name, tran);
}

int ZKQuadrel::getQuadrelName(std::string& name, DBtran* tran) const {
    std::string guid;
    return read(guid, name, tran);
}
