// What the cloud storage service offers: the storage types with their
// regions, storage classes and replications; for a library that already has
// provisioned storage, only what its region offers.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "Db/Proc/MMGetTarnelStorage.h"
#include "catalog/access/CatalogReads.h"
#include "cloud/AMTarnel.h"
#include "cloud/RecordFields.h"
#include "cloud/TarnelStorageFields.h"
#include "platform/base/COxString.h"
#include "platform/db/DBResult.h"

namespace {

using Json = nlohmann::json;

constexpr const char* kInfoTag = "getStorageInfo";
constexpr const char* kParseTag = "parseStorageInfoJSON";
constexpr const char* kInfoPath = "{1}/api/provision/storage/information";
// The braces take a bare list of numbers, which the array brackets around them turn into valid
// JSON.
constexpr const char* kInfoBody = "{\"type\":[{1}]}";
constexpr int kReadUncommitted = 4;

// Every storage type, ascending, comma separated without blanks.
std::string storageTypeList() {
    std::string list;
    // Both bounds are included, so the text runs from 100041 to 100050, ten numbers with nine
    // commas.
    for (long long type = amhx::cloud::kFirstStorageType; type <= amhx::cloud::kLastStorageType; ++type) {
        if (!list.empty()) list += ',';
        list += std::to_string(type);
    }
    return list;
}

long long libraryIdOf(const App::GetTarnelStorageInfoReq& request) {
    return amhx::cloud::fieldNumber(request.record(App::GetTarnelStorageInfoReq::kLibrary),
                                 ZkEntities::LibraryEntity::kLibraryId);
}

// Used for the catalogue row and for the service's reply, so that regions from both sources have
// the same form and can be compared by name.
void addRegion(App::TarnelStorageInfo& info, const std::string& name, const std::string& displayName) {
    auto region = std::make_unique<ZkEntities::RegionEntity>();
    region->setText(ZkEntities::RegionEntity::kRegionName, name);
    region->setText(ZkEntities::RegionEntity::kDisplayName, displayName);
    info.addToList(App::TarnelStorageInfo::kRegions, std::move(region));
}

// The library's provisioned storage as a storage description; 0, 100 (none, the
// description stays empty) or the read's failure.
int readLibraryStorage(long long libraryId, App::TarnelStorageInfo& info) {
    // A library too wide for its column has none, never that of the library of its low half.
    const auto library = amhx::column32(static_cast<uint64_t>(libraryId));
    // Id 4294967301, for example, has the low half 5; it ends here with no data instead of reading
    // the storage of library 5.
    if (!library) return zk::db::DB_NO_DATA;
    MMGetTarnelStorage storage(nullptr);
    storage.setIsolationType(kReadUncommitted);
    storage.setValues(0, 0, *library, 0, 0);
    const int rc = getOneRow(storage, false, -1, 0);
    if (rc != zk::db::DB_OK) return rc;
    const MMGetTarnelStorage_t& row = *storage.getDataPtr();
    info.setNumber(App::TarnelStorageInfo::kStorageType, row.o_licenseType);
    addRegion(info, row.o_regionName, row.o_regionDisplayName);
    // The row has single values, stored as lists of one entry to fit the description.
    // parseStorageInfoJSON uses only the region of this description; type, storage class and
    // replication do not narrow the offer.
    info.intList(App::TarnelStorageInfo::kStorageClasses, true)->push_back(row.o_storageClass);
    info.intList(App::TarnelStorageInfo::kReplications, true)->push_back(row.o_replication);
    return rc;
}

// A missing member and one that is not a string both give an empty text, so a wrongly typed reply
// does not throw here. The caller must pass an object.
std::string stringMember(const Json& object, const char* name) {
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Adds the element's regions to the entry: all of them, or only the one named
// filter when it is given. False when the filter names none of them.
bool addRegions(const Json& regions, const std::string* filter, App::TarnelStorageInfo& entry) {
    for (const Json& region : regions) {
        if (!region.is_object()) continue;
        const std::string name = stringMember(region, "name");
        // The comparison is exact, including upper and lower case.
        if (filter && name != *filter) continue;
        addRegion(entry, name, stringMember(region, "displayName"));
        // Stops at the first match, so a region listed twice is added once under a filter.
        if (filter) return true;
    }
    // Reached without a filter after all regions were added, which is true even for an empty
    // array, or with a filter that matched nothing, which is false.
    return !filter;
}

// One entry of the offer; null when the region filter drops the element.
std::unique_ptr<App::TarnelStorageInfo> offerEntry(const Json& element, const std::string* regionFilter) {
    auto entry = std::make_unique<App::TarnelStorageInfo>();
    // An element that is not an object gives an empty entry, not null, because null is kept for
    // the region filter. Such an entry has no type, so provisionStorage cannot choose it.
    if (!element.is_object()) return entry;
    auto regions = element.find("region");
    // The filter applies only where there is a region array; an element without one is kept, with
    // no regions.
    if (regions != element.end() && regions->is_array() && !addRegions(*regions, regionFilter, *entry)) return nullptr;
    // Left unset when missing, not filled with a default: provisionStorage matches only entries
    // that carry a type, whereas storageTypeOf would read an unset one as 100041.
    if (auto type = element.find("type"); type != element.end() && type->is_number_integer())
        entry->setNumber(App::TarnelStorageInfo::kStorageType, type->get<long long>());
    if (auto classes = element.find("storageClass"); classes != element.end() && classes->is_array()) {
        // The list is created before its entries are checked, so an array without whole numbers
        // leaves it set but empty.
        auto* list = entry->intList(App::TarnelStorageInfo::kStorageClasses, true);
        for (const Json& storageClass : *classes)
            if (storageClass.is_number_integer()) list->push_back(storageClass.get<int>());
    }
    auto replication = element.find("replication");
    // The reply gives replication as a single number, unlike the storage classes; it becomes a
    // list of one so that both are read the same way.
    if (replication != element.end() && replication->is_number_integer())
        entry->intList(App::TarnelStorageInfo::kReplications, true)->push_back(replication->get<int>());
    return entry;
}

}  // namespace

int AMTarnel::getStorageInfo(const App::GetTarnelStorageInfoReq& request, App::GetTarnelStorageInfoResp& response) {
    App::TarnelStorageInfo libraryStorage;
    // Without a positive library id the description stays empty, and an empty description means
    // the offer is not filtered by region.
    if (const long long libraryId = libraryIdOf(request); libraryId > 0) {
        const int rc = readLibraryStorage(libraryId, libraryStorage);
        // No data is no failure: a library without provisioned storage yet may choose from the
        // full offer.
        if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) {
            m_log.Debug(kInfoTag, "Error: Failed to get Tarnel storage info for Library[%lld]. ErrorCode[%d]",
                        libraryId, rc);
            return kFailed;
        }
    }
    // Must come before the URL is built, since it fills m_serviceEndpoint and makes
    // sendHttpRequest usable.
    if (int rc = initialize(); rc != kSuccess) {
        m_log.Debug(kInfoTag, "Error: Failed to initialize Tarnel context. ErrorCode[%d]", rc);
        return rc;
    }
    const std::string url = COxString::Format(kInfoPath, {m_serviceEndpoint});
    std::string text;
    if (int rc = sendHttpRequest(ZKLibCurl::kPost, url, COxString::Format(kInfoBody, {storageTypeList()}), text);
        rc != kSuccess) {
        m_log.Debug(kInfoTag, "Error: Failed to retrieve Tarnel storage information. ErrorCode[%d]", rc);
        return rc;
    }
    if (int rc = parseStorageInfoJSON(text, libraryStorage, response); rc != kSuccess) {
        m_log.Debug(kInfoTag, "Error: Failed to parse response [%s]. ErrorCode[%d]", text.c_str(), rc);
        return rc;
    }
    return kSuccess;
}

// Adds to the response without clearing it, so entries already there remain. An offer whose
// elements are all dropped by the filter is still a success, with nothing added.
int AMTarnel::parseStorageInfoJSON(const std::string& text, const App::TarnelStorageInfo& libraryStorage,
                                   App::GetTarnelStorageInfoResp& response) {
    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded()) return kNotJson;
    // Valid JSON that is not an object, such as a bare array, is sent down the same path as a
    // missing member by using end() as the result.
    auto offer = document.is_object() ? document.find("storageInformation") : document.end();
    if (offer == document.end() || !offer->is_array()) {
        m_log.Error(kParseTag, "Error: Invalid response received for Tarnel storage information [%s]", text.c_str());
        return kFailed;
    }
    const VLMessageBase* libraryRegion = amhx::cloud::firstRegionOf(libraryStorage);
    const std::string regionName = amhx::cloud::fieldText(libraryRegion, ZkEntities::RegionEntity::kRegionName);
    for (const Json& element : *offer) {
        // The pointer, not the name, decides on filtering, so a library region with an empty name
        // still filters. For a library in "north", an element offering "north" and "south" keeps
        // just "north", and one offering only "south" is dropped.
        auto entry = offerEntry(element, libraryRegion ? &regionName : nullptr);
        if (entry) response.addToList(App::GetTarnelStorageInfoResp::kStorageInfo, std::move(entry));
    }
    return kSuccess;
}
