// The catalogue families of key providers.
#include <gtest/gtest.h>

#include "Db/Proc/archGetEncKeyProviderAssociations.h"
#include "Db/Tbl/ArchEncKeyProvider.h"
#include "support/FamilyFacts.h"
#include "support/TestCatalog.h"

namespace {

using zk::test::FamilyCase;
using zk::test::familyFacts;

const FamilyCase kFamilies[] = {
    {&familyFacts<ArchEncKeyProvider_t2, ArchEncKeyProvider>, &zkfam::ArchEncKeyProvider_family, "ArchEncKeyProvider",
     "ArchEncKeyProvider", 1,
     "KeyProviderId, KeyProviderName, KeyProviderType, EncType, EncKeyLength, Properties, Modified, Created, GUID",
     "i|u257|i|i|i|s|x|x|s65|", "KeyProviderId = ?", "0", 0, "", "KeyProviderId", "1.1.2.4"},
    {&familyFacts<ArchGetEncKeyProviderAssociations_t2, ArchGetEncKeyProviderAssociations>,
     &zkfam::ArchGetEncKeyProviderAssociations_family, "archGetEncKeyProviderAssociations",
     "ArchGetEncKeyProviderAssociations", 2, "o_entityId, o_entityType", "i|i|", "", "", -1, "", "",
     "00010001000400030000", "i", "%d"},
};

class KeyProviderFamilies : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(KeyProviderFamilies, GeneratedFromItsDescription) { zk::test::expectFamily(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Families, KeyProviderFamilies, ::testing::ValuesIn(kFamilies));

TEST(KeyProviderFamilies, ProviderRecordOwnsItsPropertiesText) {
    zk::test::TestCatalog catalog;
    ASSERT_EQ(catalog.exec("INSERT INTO ArchEncKeyProvider (KeyProviderName, KeyProviderType, Properties, GUID) "
                           "VALUES ('kms', 2, '<r type=\"30.1635\"/>', 'g')"),
              0);
    zk::test::expectTableColumns(catalog, "ArchEncKeyProvider", kFamilies[0].columnList, true);
    ArchEncKeyProvider table(nullptr);
    table.setWhere("keyProviderId = %d", 1);
    ASSERT_EQ(getOneRow(&table, false, -1, 0), 0);
    ArchEncKeyProvider_t copy = *table.getDataPtr();
    ASSERT_NE(copy.Properties, nullptr);
    EXPECT_NE(copy.Properties, table.getDataPtr()->Properties);
    EXPECT_STREQ(copy.Properties, "<r type=\"30.1635\"/>");
    EXPECT_EQ(ArchEncKeyProvider_t().Properties, nullptr);
}

}  // namespace
