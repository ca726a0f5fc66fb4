#pragma once
// Rows of provisioned cloud storage and their credential records in a test's
// catalogue.
#include <string>

#include "tests/support/TestCatalog.h"

namespace zk::test::upkeep {

struct ProvisionedRow {
    int deviceId;
    int credentialId;
    const char* container;
    const char* storageAccount;
    const char* applicationId;
};

// The storage row and a credential record (password "old") of its credential id.
inline void addProvisioned(const TestCatalog& catalog, const ProvisionedRow& row) {
    const std::string sql =
        "INSERT INTO MMTarnelStorage (deviceId, libraryId, licenseType, credentialId, container, storageAccount,"
        " applicationId) VALUES (" +
        std::to_string(row.deviceId) + ", 1, 100041, " + std::to_string(row.credentialId) + ", '" + row.container +
        "', '" + row.storageAccount + "', '" + row.applicationId +
        "');"
        "INSERT OR IGNORE INTO APP_CredentialRecord (id, name, password) VALUES (" +
        std::to_string(row.credentialId) + ", 'cred" + std::to_string(row.credentialId) + "', 'old');";
    ASSERT_EQ(catalog.exec(sql), 0) << sql;
}

inline long long usedSpace(const TestCatalog& catalog, int deviceId) {
    return catalog.scalar("SELECT usedSpace FROM MMTarnelStorage WHERE deviceId = " + std::to_string(deviceId));
}

inline std::string password(const TestCatalog& catalog, int credentialId) {
    return catalog.text("SELECT password FROM APP_CredentialRecord WHERE id = " + std::to_string(credentialId));
}

}  // namespace zk::test::upkeep
