// The dedup and encryption properties of a copy come from its row and its
// policy's; a copy that does not exist gives no row.
#include <gtest/gtest.h>

#include "Db/Proc/archCopySIDBProp.h"
#include "support/TestCatalog.h"

namespace {

class CopySIDBProp : public zk::test::CatalogTest {};

TEST_F(CopySIDBProp, RowOfTheCopyAndItsPolicy) {
    ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, name, flags, SIBlockSizeKB) VALUES (10, 'sp10', 32, 128);"
                           "INSERT INTO archGroupCopy (id, archGroupId, name, flags, dedupeFlags, encType, encKeyLen, "
                           "SIDBStoreId, extendedFlags) VALUES (100, 10, 'primary', 1048576, 262144, 3, 256, 7, "
                           "8589935616)"),  // 2^33 + 0x400: the column keeps the low 32 bits
              0);
    ArchCopySIDBProp proc(nullptr);
    proc.setValues(100, 0, 0, 0);
    ASSERT_EQ(getOneRow(&proc, false, -1, 0), 0);
    const ArchCopySIDBProp_t& row = *proc.getDataPtr();
    EXPECT_EQ(row.o_archGrpFlags, 32);
    EXPECT_EQ(row.o_copyFlags, 1048576);
    EXPECT_EQ(row.o_dedupeFlags, 262144);
    EXPECT_EQ(row.o_encType, 3);
    EXPECT_EQ(row.o_encKeyLen, 256);
    EXPECT_EQ(row.o_SIBlockSizeKB, 128);
    EXPECT_EQ(row.o_SIDBStoreId, 7);
    EXPECT_EQ(row.o_extendedFlags, 0x400);
    EXPECT_EQ(row.o_srcSIDBStoreId, 0);

    ArchCopySIDBProp missing(nullptr);
    missing.setValues(101, 0, 0, 0);
    EXPECT_EQ(getOneRow(&missing, false, -1, 0), 100);
}

}  // namespace
