/*
 * Turns the inputs of a job-list cursor into the seven numbered parameters that the shared filters
 * expect, then runs the caller's statement with them. The inputs are read by position into a
 * Selection, which is then flattened into the parameter row. An unreadable client list ends the
 * call before the statement runs.
 */
#include "catalog/bodies/copies/CopyJobSelection.h"

#include "catalog/bodies/rows/XmlNumberRows.h"
#include "catalog/bodies/rows/YieldQueryRows.h"

namespace archmgr::catalog::copyjobs {

Selection cursorSelection(const zk::db::ProcCall& call, bool withAgedInput) {
    size_t next = 0;
    Selection selection;
    selection.copy = call.intInput(next++);
    // Without this input each later one sits one place earlier, and aged stays 0, the live-jobs
    // selector.
    if (withAgedInput) selection.aged = call.intInput(next++);
    selection.level = call.intInput(next++);
    selection.timeBegin = call.intInput(next++);
    selection.timeEnd = call.intInput(next++);
    selection.allClients = call.intInput(next++) > 0;
    if (!selection.allClients) selection.clientList = call.textInput(next);
    return selection;
}

int selectionParams(zk::db::ProcCall& call, const Selection& selection, zk::db::DBRowValues& params) {
    std::string clients = "[]";
    if (!selection.allClients) {
        const auto rows = readXmlNumberRows(selection.clientList, "ClientIdList", "Client", {"id"});
        if (!rows) {
            call.setError("the client list is not a readable client-list document");
            return zk::db::DB_BAD_CALL;
        }
        clients.pop_back();
        // Ids 7 and 9 build "[7", then "[7,9", closed below to "[7,9]"; a list without ids stays
        // "[]" and matches no client.
        for (const auto& row : *rows) clients += (clients.size() > 1 ? "," : "") + std::to_string(row[0]);
        clients += "]";
    }
    params = {selection.copy,    selection.aged,   selection.level, selection.timeBegin,
              selection.timeEnd, selection.allClients ? 1LL : 0LL, clients};
    return zk::db::DB_OK;
}

int yieldCursorSelection(zk::db::ProcCall& call, const std::string& sql, bool withAgedInput) {
    zk::db::DBRowValues params;
    if (const int rc = selectionParams(call, cursorSelection(call, withAgedInput), params); rc != zk::db::DB_OK)
        return rc;
    return yieldQueryRows(call, sql.c_str(), params);
}

}  // namespace archmgr::catalog::copyjobs
