#pragma once
// The client of the platform's on-demand service launcher: submits a launch
// request for a service and attaches a connection to the launched service.
// The stand-in launches nothing: it records each request and attach in the
// process, numbers the launches, and gives the results a test sets.
#include <string>
#include <vector>

#include "platform/base/COxError.h"
#include "platform/msg/VLSessionMsgs.h"

class CZkNetwork;

class ZKOnDemandSvcClient {
public:
    // Records the request; on success fills the details with the launch's number.
    COxError SubmitTask(const VLSession::LaunchOnDemandServiceReq& request,
                        VLSession::LaunchOnDemandServiceDetails& details);
    // Records the attach of connection to the launch of details.
    COxError Attach(const VLSession::LaunchOnDemandServiceDetails& details, CZkNetwork& connection);

    // What was submitted: the request's fields (empty when not set) and the
    // whole request in its text form, as the launcher would receive it.
    struct Launch {
        std::string host;
        std::string service;
        std::string arguments;
        std::string text;
    };
    // What was attached: the launch number of the details (0 when they had none).
    struct Attached {
        long long launchId = 0;
        const CZkNetwork* connection = nullptr;
    };
    // Test hooks: the calls so far, the result of the next call of each kind
    // (success when none was set), and forgetting all of them.
    static std::vector<Launch> launches();
    static std::vector<Attached> attaches();
    static void failNextSubmit(COxError error);
    static void failNextAttach(COxError error);
    static void reset();
};
