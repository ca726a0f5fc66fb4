#pragma once
// Building and describing the storage records of the cloud storage client's
// tests: a storage description from a few values, and an offer list as one
// compact text per entry ("type:region/display,...:classes:replications").
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/msg/TarnelStorageMsgs.h"

namespace tarnel::test {

struct StorageSpec {
    std::optional<long long> type{};
    std::vector<std::string> regions{};            // names; the display name is the name in upper case
    std::optional<std::vector<int>> classes{};     // unset: the list is not set
    std::optional<std::vector<int>> replications{};  // unset: the list is not set
};

inline std::string displayNameOf(const std::string& region) {
    std::string display = region;
    for (char& c : display) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return display;
}

inline std::unique_ptr<App::TarnelStorageInfo> storageInfo(const StorageSpec& spec) {
    auto info = std::make_unique<App::TarnelStorageInfo>();
    if (spec.type) info->setNumber(App::TarnelStorageInfo::kStorageType, *spec.type);
    for (const auto& name : spec.regions) {
        auto region = std::make_unique<ZkEntities::RegionEntity>();
        region->setText(ZkEntities::RegionEntity::kRegionName, name);
        region->setText(ZkEntities::RegionEntity::kDisplayName, displayNameOf(name));
        info->addToList(App::TarnelStorageInfo::kRegions, std::move(region));
    }
    if (spec.classes) *info->intList(App::TarnelStorageInfo::kStorageClasses, true) = *spec.classes;
    if (spec.replications) *info->intList(App::TarnelStorageInfo::kReplications, true) = *spec.replications;
    return info;
}

inline std::string joined(const VLMessageBase::IntList* list) {
    if (!list) return "-";
    std::string text;
    for (int value : *list) text += (text.empty() ? "" : ",") + std::to_string(value);
    return text;
}

// One text per entry of the offer, in order.
inline std::vector<std::string> describeOffer(const App::GetTarnelStorageInfoResp& response) {
    std::vector<std::string> texts;
    const auto* entries = response.list(App::GetTarnelStorageInfoResp::kStorageInfo);
    if (!entries) return texts;
    for (const auto& entry : *entries) {
        const long long* type = entry->number(App::TarnelStorageInfo::kStorageType);
        std::string text = (type ? std::to_string(*type) : "-") + ":";
        std::string regions;
        if (const auto* list = entry->list(App::TarnelStorageInfo::kRegions))
            for (const auto& region : *list)
                regions += (regions.empty() ? "" : ",") + *region->text(ZkEntities::RegionEntity::kRegionName) + "/" +
                           *region->text(ZkEntities::RegionEntity::kDisplayName);
        using Info = App::TarnelStorageInfo;
        const auto* classes = entry->getlistint(Info::kStorageClasses.index, Info::kStorageClasses.tag,
                                                Info::kMessageCheck, Info::kStorageClasses.check);
        const auto* replications = entry->getlistint(Info::kReplications.index, Info::kReplications.tag,
                                                     Info::kMessageCheck, Info::kReplications.check);
        texts.push_back(text + regions + ":" + joined(classes) + ":" + joined(replications));
    }
    return texts;
}

}  // namespace tarnel::test
