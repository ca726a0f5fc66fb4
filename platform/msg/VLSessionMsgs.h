#pragma once
// The on-demand service launcher's records: a request to start a service on a
// host with its arguments, and the details of the launched service that the
// launcher fills and an attach uses.
#include "platform/msg/VLMessageBase.h"

namespace VLSession {

struct LaunchOnDemandServiceReq : VLMessageBase {
    static constexpr FieldId kHost{1, 1};         // the host's mangled name
    static constexpr FieldId kServiceName{1, 2};
    static constexpr FieldId kArguments{1, 4};    // the service's arguments, serialised
    LaunchOnDemandServiceReq() : VLMessageBase(9, 60) {}
};

struct LaunchOnDemandServiceDetails : VLMessageBase {
    static constexpr FieldId kLaunchId{1, 1};  // the launcher's number for the launch
    LaunchOnDemandServiceDetails() : VLMessageBase(9, 57) {}
};

}  // namespace VLSession
