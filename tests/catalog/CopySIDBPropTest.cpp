// The dedup and encryption properties of a copy come from its row, its
// policy's, its dedup store's and its source copy's; a copy that does not
// exist gives no row.
#include <gtest/gtest.h>

#include <vector>

#include "Db/Proc/archCopySIDBProp.h"
#include "support/TestCatalog.h"

namespace {

// Each test here fills the catalogue with policies, copies and dedup stores, then asks the
// procedure for one copy at a time and compares the record with the seeded numbers. The seeded
// rows mostly differ in their values, so a setting read from the wrong row shows up as a wrong
// number. The helper builds a new procedure object per call and hands the record back by value,
// because the object that holds it ends with the call. A result code of 100 stands for no row.
class CopySIDBProp : public zk::test::CatalogTest {
protected:
    // When the caller expects a nonzero code, the procedure's record is not read and a zeroed one
    // is returned. The check is an EXPECT because gtest's ASSERT macros need a function that
    // returns void.
    ArchCopySIDBProp_t row(int copyId, int rc = 0) {
        ArchCopySIDBProp proc(nullptr);
        proc.setValues(copyId, 0, 0, 0);
        EXPECT_EQ(getOneRow(&proc, false, -1, 0), rc) << copyId;
        return rc == 0 ? *proc.getDataPtr() : ArchCopySIDBProp_t{};
    }
};

TEST_F(CopySIDBProp, RowOfTheCopyItsPolicyStoreAndSourceCopy) {
    // Copy 100 (store 7) copies from copy 99 (store 5); 2^33 + 0x400: the columns keep the low 32 bits.
    ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, name, flags, SIBlockSizeKB) VALUES (10, 'sp10', 32, 128);"
                           "INSERT INTO archGroupCopy (id, archGroupId, name, flags, dedupeFlags, encType, encKeyLen, "
                           "SIDBStoreId, extendedFlags, maxCacheDBSizeMB, sourceCopyId) VALUES"
                           " (100, 10, 'secondary', 1048576, 262144, 3, 256, 7, 8589935616, 4096, 99),"
                           " (99, 10, 'primary', 0, 262144, 2, 128, 5, 1024, 0, 0),"
                           " (98, 10, 'self', 0, 0, 6, 0, 5, 0, 0, 98);"
                           "INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBStoreName, MinObjSizeKB, SignatureType, flags,"
                           " DedupFactor) VALUES (7, 'ddb7', 8589934624, 2, 131073, 4), (5, 'ddb5', 16, 1, 0, 1);"
                           "INSERT INTO archGroup (id, name, flags, SIBlockSizeKB) VALUES (20, 'sp20', 64, 512);"
                           "INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (200, 20, 'other')"),
              0);
    const ArchCopySIDBProp_t secondary = row(100);
    EXPECT_EQ(secondary.o_archGrpFlags, 32);
    EXPECT_EQ(secondary.o_copyFlags, 1048576);
    EXPECT_EQ(secondary.o_dedupeFlags, 262144);
    EXPECT_EQ(secondary.o_encType, 3);
    EXPECT_EQ(secondary.o_encKeyLen, 256);
    EXPECT_EQ(secondary.o_SIBlockSizeKB, 128);
    EXPECT_EQ(secondary.o_SIDBStoreId, 7);
    // The store's 8589934624 is 2^33 + 32, so the low 32 bits leave 32.
    EXPECT_EQ(secondary.o_SIMinObjSizeKB, 32);
    EXPECT_EQ(secondary.o_SignatureType, 2);
    EXPECT_EQ(secondary.o_SIDBStoreFlags, 131073);
    EXPECT_EQ(secondary.o_DedupFactor, 4);
    EXPECT_EQ(secondary.o_sigCacheDBSizeMB, 4096);
    EXPECT_EQ(secondary.o_extendedFlags, 0x400);
    // Copy 100 names copy 99 as its source, so store 5 and encryption type 2 come from that row,
    // not from copy 100's own 7 and 3.
    EXPECT_EQ(secondary.o_srcSIDBStoreId, 5);
    EXPECT_EQ(secondary.o_srcEncType, 2);
    EXPECT_EQ(secondary.o_srcExtendedFlags, 1024);

    const ArchCopySIDBProp_t primary = row(99);
    EXPECT_EQ(primary.o_SignatureType, 1);
    EXPECT_EQ(primary.o_srcSIDBStoreId, 0) << "a copy without a source copy has no source side";
    // Copy 98 names itself as source and has store 5 and encryption type 6; following that link
    // would give 5 and 6 here instead of zeros.
    const ArchCopySIDBProp_t self = row(98);
    EXPECT_EQ(self.o_srcSIDBStoreId, 0) << "a copy is not its own source side";
    EXPECT_EQ(self.o_srcEncType, 0);

    const ArchCopySIDBProp_t other = row(200);  // its own policy's settings
    EXPECT_EQ(other.o_archGrpFlags, 64);
    EXPECT_EQ(other.o_SIBlockSizeKB, 512);

    // There is no copy 101, so the check is the code 100 inside the helper and the returned record
    // is dropped.
    row(101, 100);
}

// Copies of a policy without a row: copy 97 has store 1 and takes from copy 1;
// copy 96 has neither store nor source, and every side it lacks reads 0, even
// beside a store row 0 and a copy row 0.
TEST_F(CopySIDBProp, WhatACopyLacksReadsZero) {
    // The rows with id 0 are there to be matched by mistake: joining copy 96 on its zero ids would
    // bring in 32, 7, 9 and 3 from the store, and 6 and 16 from the copy.
    ASSERT_EQ(catalog.exec("INSERT INTO archGroupCopy (id, archGroupId, name, encType, SIDBStoreId, extendedFlags,"
                           " sourceCopyId) VALUES (97, 30, 'store one', 0, 1, 0, 1), (1, 30, 'copy one', 4, 0, 8, 0),"
                           " (96, 30, 'bare', 0, 0, 0, 0), (0, 30, 'copy zero', 6, 0, 16, 0);"
                           "INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBStoreName, MinObjSizeKB, SignatureType, flags,"
                           " DedupFactor) VALUES (1, 'ddb1', 64, 3, 2, 5), (0, 'ddb0', 32, 7, 9, 3)"),
              0);
    const struct {
        int copyId;
        int groupFlags, blockSize, minObjSize, signature, storeFlags, dedupFactor, srcEncType, srcExtendedFlags;
    } cases[] = {{97, 0, 0, 64, 3, 2, 5, 4, 8}, {96, 0, 0, 0, 0, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        const ArchCopySIDBProp_t r = row(c.copyId);
        // Comparing whole lists prints all eight values of a copy when one differs; long long
        // holds fields of either width.
        EXPECT_EQ((std::vector<long long>{r.o_archGrpFlags, r.o_SIBlockSizeKB, r.o_SIMinObjSizeKB, r.o_SignatureType,
                                          r.o_SIDBStoreFlags, r.o_DedupFactor, r.o_srcEncType, r.o_srcExtendedFlags}),
                  (std::vector<long long>{c.groupFlags, c.blockSize, c.minObjSize, c.signature, c.storeFlags,
                                          c.dedupFactor, c.srcEncType, c.srcExtendedFlags}))
            << c.copyId;
    }
}

}  // namespace
