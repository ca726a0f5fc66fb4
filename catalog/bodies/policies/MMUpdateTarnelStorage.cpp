// Body of the procedure MMUpdateTarnelStorage: writes what the cloud storage
// service reported about the provisioned containers.
// Inputs: the device-usage XML (<Devices><device deviceId="7" usedSpace="1024"
// />...</Devices>), the credentials XML (<Credentials><credential
// credentialId="12" password="..." />...</Credentials>), 1 for a usage update
// or 0 for a credentials update, and the usage argument.
// - Usage update: each listed device's used space is set. A non-zero usage
//   argument names one storage device whose used space is set back to 0: its
//   container was emptied, so there is nothing to ask the service.
// - Credentials update: each listed credential record's password becomes the
//   enciphered secret given; only records that hold a provisioned container's
//   secret are written, so a reply cannot change any other credential.
// A document that is not of its form (an empty text is no list) is refused and
// nothing is written. No output rows.
#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "catalog/bodies/rows/XmlNumberRows.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

using Credentials = std::vector<std::pair<long long, std::string>>;

constexpr const char* kUsedSpaceSql = "UPDATE MMTarnelStorage SET usedSpace = ?, modified = ? WHERE deviceId = ?";
constexpr const char* kPasswordSql =
    "UPDATE APP_CredentialRecord SET password = ?, modified = ? WHERE id = ?"
    " AND EXISTS (SELECT 1 FROM MMTarnelStorage WHERE credentialId = ?)";

std::optional<Credentials> readCredentials(const std::string& document) {
    pugi::xml_document doc;
    if (!doc.load_string(document.c_str())) return std::nullopt;
    const pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "Credentials") != 0 || root.next_sibling()) return std::nullopt;
    Credentials credentials;
    for (pugi::xml_node element : root.children()) {
        const auto id = readXmlWord64(element.attribute("credentialId").value());
        const pugi::xml_attribute password = element.attribute("password");
        if (element.type() != pugi::node_element || std::strcmp(element.name(), "credential") != 0 || !id ||
            !password || !*password.value() || element.first_child())
            return std::nullopt;
        credentials.emplace_back(*id, password.value());
    }
    return credentials;
}

int refuse(ProcCall& call, const char* text) {
    call.setError(text);
    return DB_BAD_CALL;
}

// Result of a write that may match no row: 100 is not a failure here.
int written(int rc) { return rc == DB_NO_DATA ? DB_OK : rc; }

int updateUsage(ProcCall& call, long long now) {
    const std::string document = call.textInput(0);
    std::vector<std::vector<long long>> devices;
    if (!document.empty()) {
        auto rows = readXmlNumberRows(document, "Devices", "device", {"deviceId", "usedSpace"});
        if (!rows) return refuse(call, "the device usage is not a Devices element of device elements");
        devices = std::move(*rows);
    }
    if (const long long emptied = call.intInput(3); emptied != 0) devices.push_back({emptied, 0});
    for (const auto& device : devices)
        if (int rc = written(call.exec(kUsedSpaceSql, {device[1], now, device[0]})); rc != DB_OK) return rc;
    return DB_OK;
}

int updateCredentials(ProcCall& call, long long now) {
    const auto credentials = readCredentials(call.textInput(1));
    if (!credentials) return refuse(call, "the credentials are not a Credentials element of credential elements");
    for (const auto& [id, password] : *credentials)
        if (int rc = written(call.exec(kPasswordSql, {password, now, id, id})); rc != DB_OK) return rc;
    return DB_OK;
}

int updateTarnelStorageBody(ProcCall& call) {
    const long long now = zk::seams::nowSeconds();
    switch (call.intInput(2)) {
        case 1:
            return updateUsage(call, now);
        case 0:
            return updateCredentials(call, now);
        default:
            return refuse(call, "the update kind is neither 1 (usage) nor 0 (credentials)");
    }
}

const ProcRegistrar registrar("MMUpdateTarnelStorage", &updateTarnelStorageBody, {kUsedSpaceSql, kPasswordSql});

}  // namespace
}  // namespace archmgr::catalog
