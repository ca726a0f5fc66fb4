// The usage report: the service tells how much space each provisioned
// container uses, and the sizes are written per storage device.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cloud/AMTarnel.h"
#include "cloud/TarnelStorageRows.h"
#include "cloud/TarnelStorageUpdate.h"
#include "keys/providers/KeyProvider.h"
#include "platform/base/COxString.h"

namespace {

using Json = nlohmann::json;

constexpr const char* kUsagePath = "{1}/api/storage/container/usage";
constexpr const char* kUsageBody = R"({"containers":[{1}]})";
constexpr const char* kContainerElement = R"({"storageAccountName":"{1}","container":"{2}","deviceId":{3}},)";
constexpr const char* kDevicesXml = "<Devices>{1}</Devices>";
constexpr const char* kDeviceElement = R"(<device deviceId="{1}" usedSpace="{2}" />)";

// Texts of catalogue rows as they stand inside a JSON string.
std::string escaped(const char* text) { return KeyProvider::escapeJsonString(text, false); }

std::string usageBody(const std::vector<MMGetTarnelStorage_t>& rows) {
    std::string elements;
    for (const MMGetTarnelStorage_t& row : rows)
        elements += COxString::Format(kContainerElement, {escaped(row.o_storageAccount), escaped(row.o_container),
                                                          std::to_string(row.o_deviceId)});
    elements.pop_back();  // the last element's comma
    return COxString::Format(kUsageBody, {elements});
}

// One element of the reply: a whole device id and an unsigned size.
bool isUsageEntry(const Json& entry) {
    return entry.is_object() && entry.contains("deviceId") && entry.at("deviceId").is_number_integer() &&
           entry.contains("size") && entry.at("size").is_number_unsigned();
}

}  // namespace

int AMTarnel::updateStorageUsage(int usage, DBtran* tran) {
    constexpr const char* kTag = "updateStorageUsage";
    std::string deviceUsageXml;
    if (usage == 0) {
        std::vector<MMGetTarnelStorage_t> rows;
        if (int rc = amhx::cloud::provisionedStorageToReport(*this, m_log, kTag, false, rows);
            rc != kSuccess || rows.empty())
            return rc;
        std::string response;
        const std::string url = COxString::Format(kUsagePath, {m_serviceEndpoint});
        if (int rc = sendHttpRequest(ZKLibCurl::kPost, url, usageBody(rows), response); rc != kSuccess) {
            m_log.Debug(kTag, "Error: Failed to get storage usage. ErrorCode[%d]", rc);
            return rc;
        }
        if (int rc = parseUsageJSON(response, deviceUsageXml); rc != kSuccess) {
            m_log.Debug(kTag, "Error: Failed to parse storage usage response [%s]. ErrorCode[%d]",
                        maskPasswordForLogging(response).c_str(), rc);
            return rc;
        }
    }
    if (int rc = amhx::cloud::runStorageUpdate(tran, deviceUsageXml, "", 1, usage); rc != 0) {
        m_log.Debug(kTag, "Error: Failed to update tarnel storage capacity for devices [%s]. ErrorCode[%d]",
                    deviceUsageXml.c_str(), rc);
        return kFailed;
    }
    return kSuccess;
}

int AMTarnel::parseUsageJSON(const std::string& text, std::string& deviceUsageXml) {
    const Json reply = Json::parse(text, nullptr, false);
    if (reply.is_discarded()) return kNotJson;
    const bool listed = reply.is_object() && reply.contains("containers") && reply.at("containers").is_array();
    if (!listed || !std::all_of(reply.at("containers").begin(), reply.at("containers").end(), isUsageEntry)) {
        m_log.Error("parseUsageJSON", "Error: Invalid response received [%s]", maskPasswordForLogging(text).c_str());
        return kFailed;
    }
    std::string devices;
    for (const Json& entry : reply.at("containers"))
        devices += COxString::Format(kDeviceElement, {std::to_string(entry.at("deviceId").get<long long>()),
                                                      std::to_string(entry.at("size").get<unsigned long long>())});
    deviceUsageXml += COxString::Format(kDevicesXml, {devices});
    return kSuccess;
}
