// The hand-written tables of a fresh catalogue that the shared families' users
// read or that their foreign keys name.
#include <gtest/gtest.h>

#include <utility>

#include "support/TableColumns.h"
#include "support/TestCatalog.h"

namespace {

class FreshCatalogue : public zk::test::CatalogTest {};

TEST_F(FreshCatalogue, HasTheSharedTablesAndTheColumnsTheirUsersName) {
    // Read by the chunk cursor's batch and the client readers' where texts, or
    // named by the families' foreign keys.
    const std::pair<const char*, const char*> others[] = {
        {"MMVolume", "VolumeId, VolumeName, MediaId, MediaGroupId"},
        {"MMMedia", "MediaId, BarCode, MediaTypeId, MediaLocation"},
        {"MMMediaGroup", "MediaGroupId"},
        {"MMResource", "ReservationId, ClientId"},
        {"MMResourceToJob", "ReservationId, JobId_l"},
        {"APP_CustomCalendar", "id"},
        {"simOperatingSystem", "id"},
        {"simAllNimbraRel", "id"},
        {"JMJobStats", "jobId, quadrelId"},
        {"APP_Application", "id, clientId"},
    };
    for (const auto& [table, columns] : others) zk::test::expectTableColumns(catalog, table, columns);
}

}  // namespace
