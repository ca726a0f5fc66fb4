// The catalogue families of key providers.
#include <gtest/gtest.h>

#include "Db/Tbl/ArchEncKeyProvider.h"
#include "support/TestCatalog.h"

namespace {

TEST(KeyProviderFamilies, ProviderRecordOwnsItsPropertiesText) {
    zk::test::TestCatalog catalog;
    ASSERT_EQ(catalog.exec("INSERT INTO ArchEncKeyProvider (KeyProviderName, KeyProviderType, Properties, GUID) "
                           "VALUES ('kms', 2, '<r type=\"30.1635\"/>', 'g')"),
              0);
    ArchEncKeyProvider table(nullptr);
    // The INSERT names no id, so this lookup counts on the row having been given id 1.
    table.setWhere("keyProviderId = %d", 1);
    ASSERT_EQ(getOneRow(&table, false, -1, 0), 0);
    ArchEncKeyProvider_t copy = *table.getDataPtr();
    ASSERT_NE(copy.Properties, nullptr);
    // Different pointers with equal text mean the copy duplicated the string. A copy of the bare
    // pointer would leave two records holding one buffer.
    EXPECT_NE(copy.Properties, table.getDataPtr()->Properties);
    EXPECT_STREQ(copy.Properties, "<r type=\"30.1635\"/>");
    EXPECT_EQ(ArchEncKeyProvider_t().Properties, nullptr);
}

}  // namespace
