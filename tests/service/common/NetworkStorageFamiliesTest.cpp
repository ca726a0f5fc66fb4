/*
 * Pins down what the row classes of the network storage tables report about themselves, and how a
 * record with a heap text is copied. The first test reaches the row classes through their common
 * base ZKDBRowBase, so one loop can compare them with a table of expected values. The second test
 * works on plain records. Neither needs a catalogue.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Db/Proc/archGetDFMStorageServiceInfo.h"
#include "Db/Tbl/ArchGroupControlHost.h"
#include "Db/Tbl/SMControlHost.h"
#include "Db/Tbl/SMRelationNode.h"
#include "Db/Tbl/SMReplicationProtocolTypes.h"
#include "Db/Tbl/SchedTimeZone.h"

namespace {

// Each case owns its row object. primaryWhere and primaryCells belong together: one placeholder
// goes with one key cell, and an empty condition with none. A serialColumn of 0 is a real answer,
// distinct from -1, and SMRelationNode has it without any key condition.
struct Expected {
    std::unique_ptr<ZKDBRowBase> row;
    const char* table;
    const char* primaryWhere;
    size_t primaryCells;
    int serialColumn;
    const char* structDef;
};

TEST(NetworkStorageFamiliesTest, KeysSerialColumnsAndNames) {
    Expected cases[] = {
        {std::make_unique<SMControlHost_t2>(), "SMControlHost", "ControlHostId = ?", 1, 0,
         "i|i|u513|u4097|u4097|u4097|i|u4097|u8193|i|i|u4097|u4097|u4097|i|i|i|s65|i|i|u1021|i|i|i|i|i|i|b|u4097|s|i|"
         "i|b|u4097|t|t|i|"},
        {std::make_unique<ArchGroupControlHost_t2>(), "ArchGroupControlHost", "", 0, -1, "i|i|i|i|i|u1021|i|"},
        {std::make_unique<SMReplicationProtocolTypes_t2>(), "SMReplicationProtocolTypes", "", 0, -1,
         "i|u513|u513|i|i|b|u1021|"},
        {std::make_unique<SMRelationNode_t2>(), "SMRelationNode", "", 0, 0, "i|i|u2049|u1021|i|s65|i|i|"},
        {std::make_unique<ArchGetDFMStorageServiceInfo_t2>(), "ArchGetDFMStorageServiceInfo", "", 0, -1,
         "i|i|i|u2049|i|u2049|i|"},
        {std::make_unique<SchedTimeZone_t2>(), "SchedTimeZone", "TimeZoneID = ?", 1, -1,
         "i|u1021|s256|i|i|i|i|i|i|i|i|i|i|i|i|i|s256|"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.row->getTableName(), c.table);
        EXPECT_EQ(c.row->getPrimaryWhere(), c.primaryWhere) << c.table;
        EXPECT_EQ(c.row->getPrimaryData().size(), c.primaryCells) << c.table;
        EXPECT_EQ(c.row->getSerialColNum(), c.serialColumn) << c.table;
        EXPECT_EQ(c.row->getStructDef(), c.structDef) << c.table;
    }
    // The procedure is named with a small first letter, while its row class above reports a
    // capital one.
    ArchGetDFMStorageServiceInfo procedure(nullptr);
    EXPECT_STREQ(procedure.getTableName(), "archGetDFMStorageServiceInfo");
}

TEST(NetworkStorageFamiliesTest, ControlHostRecordOwnsItsPropertiesText) {
    SMControlHost_t filled;
    filled.Properties = strdup("props");
    SMControlHost_t copy;
    copy = filled;
    EXPECT_STREQ(copy.Properties, "props");
    // Assignment must duplicate the text: with a shared pointer, the end of one record would leave
    // the other with a dangling one.
    EXPECT_NE(copy.Properties, filled.Properties);
    SMControlHost_t empty;
    EXPECT_EQ(empty.Properties, nullptr);
}

}  // namespace
