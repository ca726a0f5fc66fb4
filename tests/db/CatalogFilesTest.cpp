#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "Db/Tbl/archAgingRule.h"
#include "platform/db/DBCatalog.h"
#include "platform/db/DBtran.h"
#include "platform/settings/Settings.h"

namespace {

mode_t modeOf(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Even with an empty umask the catalogue's folder is 0700 and its files (the
// write-ahead log and shared memory of an open transaction included) 0600.
TEST(CatalogFiles, TheCatalogueAndItsCompanionsAreTheServersAlone) {
    char made[] = "/tmp/archmgr-files-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string root = made;
    const std::string data = root + "/data";
    zk::db::CatalogPaths paths{data + "/catalog.db", data + "/history.db"};
    zk::settings::set("Database", "CATALOG_PATH", paths.main);
    zk::settings::set("Database", "HISTORY_PATH", paths.history);
    const mode_t umaskBefore = ::umask(0);
    ASSERT_EQ(zk::db::createCatalog(paths), 0);
    {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        ArchAgingRule rule(&tran);
        ArchAgingRule_t row;
        row.copyId = 1;
        rule.setValues(&row);
        ASSERT_EQ(rule.rowInsert(true), 0);
        EXPECT_EQ(modeOf(data), 0700u);
        for (const std::string& file : {paths.main, paths.main + "-wal", paths.main + "-shm", paths.history})
            EXPECT_EQ(modeOf(file), 0600u) << file;
        tran.rollbackTran();
    }
    ::umask(umaskBefore);
    zk::db::closeIdleConnections();
    zk::settings::erase("Database", "CATALOG_PATH");
    zk::settings::erase("Database", "HISTORY_PATH");
    std::filesystem::remove_all(root);
}

}  // namespace
