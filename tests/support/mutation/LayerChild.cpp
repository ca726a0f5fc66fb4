// Run by tests/mutation/LayerMarksTest.cpp in a process of its own (the hook
// reads its environment once per process):
//   mutation_layer_child FOLDER
// makes a catalogue in FOLDER and records there a generated insert, a read
// with a where text and a whole-record update of one table, as the layer
// writes them for every family.
#include <stdlib.h>

#include <string>

#include "Db/Tbl/archAgingRule.h"
#include "platform/db/DBCatalog.h"
#include "platform/db/DBtran.h"
#include "platform/db/mutation/MutationHook.h"
#include "platform/settings/Settings.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    setenv("ARCHMGR_MUTATION_RECORD", folder.c_str(), 1);
    const zk::db::CatalogPaths paths{folder + "/catalog.db", folder + "/history.db"};
    if (zk::db::createCatalog(paths) != 0) return 3;
    zk::settings::set("Database", "CATALOG_PATH", paths.main);
    zk::settings::set("Database", "HISTORY_PATH", paths.history);
    zk::db::mutation::setCurrentTest("Layer.marks");

    ArchAgingRule rule(nullptr);
    ArchAgingRule_t rec{};
    rec.copyId = 7;
    rec.retentionDays = 30;
    rule.setValues(&rec);
    if (rule.rowInsert(true) != 0) return 4;
    rule.setWhere("copyId = %d", 7);
    if (getOneRow(&rule, false, -1, 0) != 0) return 5;
    rule.getDataPtr()->retentionDays = 31;
    rule.resetClauses();
    return rule.rowUpdate(nullptr) == 0 ? 0 : 6;
}
