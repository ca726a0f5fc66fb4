/*
 * Reads a subclient's name and properties from the catalogue and writes its properties. The name
 * comes through a typed cursor built from the descriptors below, while properties use plain
 * statements on a table this code declares. Property reads look only at rows with modified 0, and
 * the write path keeps one such row per name by removing the old one before inserting the new. The
 * property helpers in zk::clients take an application id, so they work without a Subclient object.
 */
#include "platform/clients/Subclient.h"

#include "platform/clients/SubclientProperty.h"

#include <strings.h>

#include <cstddef>

#include "platform/db/DBCatalog.h"
#include "platform/db/DBQuery.h"
#include "platform/db/ZKDBFamily.h"

namespace {

// Subclient properties by name; names compare without regard to case. The
// current value has modified 0; a row closed by a later value carries the
// time it was replaced. attrType, created and qdpId are kept for the
// catalogue's writers that set them.
const zk::db::PlatformTables kTables(R"(
CREATE TABLE IF NOT EXISTS APP_SubClientProp (
    id INTEGER PRIMARY KEY,
    componentNameId INTEGER NOT NULL,
    attrName VARCHAR(256) COLLATE NOCASE NOT NULL,
    attrVal VARCHAR(1024),
    modified INTEGER NOT NULL DEFAULT 0,
    attrType INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL DEFAULT 0,
    qdpId INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS APP_SubClientProp_component ON APP_SubClientProp (componentNameId);
)");

// The one column of the subclient table that the platform reads.
struct SubclientName_t {
    // The size must match the 257 in the column entry and the "s257|" in the cursor description,
    // because the column is located in this struct by offset and length.
    char subclientName[257] = "";
};

const ZKDBColumn kColumns[] = {{"subclientName", "subclientName", 's', 257, offsetof(SubclientName_t, subclientName)}};

// The statement is a format with one integer, the subclient id, which setValues supplies. Changing
// the selected columns means changing the struct, the column table and its count of 1 as well.
const ZKDBFamilyDesc kSubclientName = {
    "SubclientName", "SubclientName", ZKDB_CURSOR, ZKDB_MAIN, "", "Cursor SubclientName", "subclientName", "s257|",
    kColumns, 1, nullptr, 0, -1, false, nullptr, nullptr, nullptr, nullptr, 0, "i", "%d",
    "SELECT subclientName FROM APP_Application WHERE id = %d", nullptr};

class SubclientName_t2 : public ZKDBRowT<SubclientName_t2> {
public:
    SubclientName_t2() : ZKDBRowT(kSubclientName) {}
};

class SubclientNameCursor : public ZKDBCursorT<SubclientName_t, SubclientName_t2, 1> {
public:
    SubclientNameCursor() : ZKDBCursorT(nullptr, kSubclientName, __LINE__) {}
    // The argument must stay an int to agree with the "%d" in the statement.
    void setValues(int appId) { setCursorValues(kSubclientName, appId); }
};

constexpr const char* kDefaultSubclientName = "default";

}  // namespace

// The name is copied out of the cursor's row buffer while the cursor still exists, and only on
// success, so a failed read leaves the caller's text alone.
int Subclient::getName(std::string& name) const {
    SubclientNameCursor cursor;
    cursor.setIsolationType(4);
    cursor.setValues(static_cast<int>(m_appId));
    const int rc = getOneRow(cursor, false, -1, 0);
    if (rc == 0) name = cursor.getDataPtr()->subclientName;
    return rc;
}

// The comparison ignores case but needs the whole name: "Default" and "DEFAULT" count, "default2"
// does not.
int Subclient::isDefaultSubclient(bool& isDefault, void*) {
    std::string name;
    // Any non-zero result, including 100 for a missing subclient, is passed on before isDefault is
    // touched.
    if (const int rc = getName(name)) return rc;
    isDefault = strcasecmp(name.c_str(), kDefaultSubclientName) == 0;
    return 0;
}

int Subclient::getSnapEngine(int& engine) { return getPropertyNumber("Snap Engine", engine); }
int Subclient::getEncryptionFlag(int& flag) { return getPropertyNumber("Encryption", flag); }

// Expects a single current row, as writeSubclientProperty leaves it: the query has no ordering to
// choose between several.
int Subclient::getPropertyNumber(const char* name, int& value, std::string* error) {
    zk::db::DBRowValues row;
    int rc = zk::db::queryOneRow(nullptr,
                                 "SELECT attrVal FROM APP_SubClientProp WHERE componentNameId = ?"
                                 " AND attrName = ? COLLATE NOCASE AND modified = 0",
                                 {static_cast<long long>(m_appId), std::string(name)}, row, error);
    if (rc == 0) value = static_cast<int>(zk::db::asInt64(row[0]));
    return rc;
}

// Clearing stores "0" and does not delete the row, so a later getPropertyNumber finds the value 0
// instead of returning 100.
int Subclient::setForceDifferentialOnNextBackup(bool force, DBtran* tran) {
    return zk::clients::writeSubclientProperty(m_appId, "Force Differential On Next Backup", force ? "1" : "0", tran);
}

namespace zk::clients {

// Deletes the current value only; rows closed by a later value have a non-zero modified and stay.
int removeSubclientProperty(unsigned long appId, const char* name, DBtran* tran) {
    const int rc = zk::db::execStatement(tran,
                                         "DELETE FROM APP_SubClientProp WHERE componentNameId = ? AND attrName = ?"
                                         " COLLATE NOCASE AND modified = 0",
                                         {static_cast<long long>(appId), std::string(name)});
    // 100 means there was no current row to delete. That is the wanted end state, and
    // writeSubclientProperty relies on the 0 to set a property for the first time.
    return rc == 100 ? 0 : rc;
}

// The removal must come first, since its condition would also match the newly inserted row. The
// old value is deleted and not kept as a closed row. Both statements get the same tran, so a
// caller's transaction covers them together, and a failed removal stops before the insert.
int writeSubclientProperty(unsigned long appId, const char* name, const std::string& value, DBtran* tran) {
    if (int rc = removeSubclientProperty(appId, name, tran)) return rc;
    return zk::db::execStatement(tran,
                                 "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified)"
                                 " VALUES (?, ?, ?, 0)",
                                 {static_cast<long long>(appId), std::string(name), value});
}

}  // namespace zk::clients
