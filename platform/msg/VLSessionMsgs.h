#pragma once
// The on-demand service launcher's records: a request to start a service on a
// host with its arguments, and the details of the launched service that the
// launcher fills and an attach uses.
#include <string>
#include <utility>

#include "platform/msg/VLMessageBase.h"

namespace VLSession {

struct LaunchOnDemandServiceReq : VLMessageBase {
    static constexpr int kMessageCheck = 167507846;
    static constexpr VLField kHost{1, 1, 6823665};          // the host's mangled name
    static constexpr VLField kServiceName{2, 5, 11169868};
    static constexpr VLField kArguments{4, 13, 2869018};    // the service's arguments, serialised
    LaunchOnDemandServiceReq() : VLMessageBase(9, 60) {}

    void set(const VLField& field, std::string value) {
        setstring(field.index, field.tag, std::move(value), kMessageCheck, field.check);
    }
    // A field's text; empty when not set.
    std::string get(const VLField& field) const {
        const std::string* value = getstring(field.index, field.tag, kMessageCheck, field.check);
        return value ? *value : std::string();
    }
};

struct LaunchOnDemandServiceDetails : VLMessageBase {
    static constexpr FieldId kLaunchId{1, 1};  // the launcher's number for the launch
    LaunchOnDemandServiceDetails() : VLMessageBase(9, 57) {}
};

}  // namespace VLSession
