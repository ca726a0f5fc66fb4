// A key re-wrapped for a dedup store is kept for the store and becomes the
// archive file copy's key, both or neither.
#include <gtest/gtest.h>

#include <string>

#include "keys/wraps/AMEncryption.h"
#include "platform/db/DBFaults.h"
#include "tests/keys/DataKeyTestKit.h"

namespace {

using DedupStoreKeySave = zk::test::DataKeyTest;

TEST_F(DedupStoreKeySave, OwnKeyOrSharedKeyIdBothWritten) {
    ASSERT_EQ(catalog.exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, encRSA, encKeyType, encKey)"
                           " VALUES (7, 2, 3, 1, 5, 'old'), (8, 2, 3, 1, 5, 'old'),"
                           " (7, 3, 3, 1, 5, 'old'), (7, 2, 4, 1, 5, 'old')"),  // file 7 of deployment 3, on copy 4
              0);
    AMEncryption enc;
    // The store's whole row: file, deployment, copy, store, key type, text, wrap, shared key.
    const auto storeRow = [this](int archFileId) {
        return catalog.text("SELECT archFileId || '/' || quadrelId || '/' || archCopyId || '/' || SIDBStoreId || '/' ||"
                            " encKeyType || '/' || encKey || '/' || encRSA || '/' || encKeyId FROM archFileSIDBKeys"
                            " WHERE archFileId = " + std::to_string(archFileId));
    };
    EXPECT_EQ(enc.saveUnlockedEncKeyInDB(7, 2, 3, 40, 5, "a1b2", 16, 0), 0);
    EXPECT_EQ(storeRow(7), "7/2/3/40/5/a1b2/16/0");
    EXPECT_EQ(number("SELECT COUNT(*) FROM archFileCopy WHERE archFileId = 7 AND encKey = 'a1b2' AND encRSA = 16"), 1);

    // A shared key: the store's row names it and keeps no text of its own.
    EXPECT_EQ(enc.saveUnlockedEncKeyInDB(8, 2, 3, 40, 5, "c3d4", 16, 17), 0);
    EXPECT_EQ(storeRow(8), "8/2/3/40/0//16/17");
    EXPECT_EQ(number("SELECT COUNT(*) FROM archFileCopy WHERE archFileId = 8 AND encKeyId = 17"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM archFileCopy WHERE encKey = 'old' AND encKeyId = 0"), 2);
}

TEST_F(DedupStoreKeySave, RefusedOrFailedSavesWriteNothing) {
    ASSERT_EQ(catalog.exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, encRSA, encKeyType, encKey)"
                           " VALUES (7, 2, 3, 1, 5, 'old'), (8, 2, 3, 1, 5, 'old')"),
              0);
    AMEncryption enc;
    const std::string tooLong(1025, 'a');  // one more than the column holds
    EXPECT_EQ(enc.saveUnlockedEncKeyInDB(7, 2, 3, 40, 5, tooLong.c_str(), 2, 0), 2);
    EXPECT_EQ(enc.saveUnlockedEncKeyInDB(7, 2, 3, 40, 5, std::string(1024, 'b').c_str(), 2, 0), 0);  // fits exactly
    EXPECT_EQ(enc.saveUnlockedEncKeyInDB(7, 2, 3, 40, 5, "a1b2", 2, 0), 2);  // the store's row exists already
    EXPECT_EQ(enc.saveUnlockedEncKeyInDB(9, 2, 3, 40, 5, "a1b2", 2, 0), 2);  // no such archive file copy
    for (const auto point : {zk::db::faults::Point::Start, zk::db::faults::Point::Commit}) {
        zk::db::faults::injectNext(point, 2001);
        EXPECT_EQ(enc.saveUnlockedEncKeyInDB(8, 2, 3, 40, 5, "a1b2", 2, 0), 2);
    }
    zk::db::faults::clearAll();
    EXPECT_EQ(number("SELECT COUNT(*) FROM archFileSIDBKeys"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM archFileCopy WHERE archFileId = 8 AND encKey = 'old'"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM archFileCopy WHERE encKey = '" + std::string(1024, 'b') + "'"), 1);
}

}  // namespace
