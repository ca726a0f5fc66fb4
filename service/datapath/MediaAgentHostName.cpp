/*
 * Asks the platform client for a media agent's mangled host name and treats an empty answer as a
 * failure, so name is filled on 0 and empty on any other return.
 */
#include "service/datapath/MediaAgentHostName.h"

#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/clients/ZKClient.h"

namespace amhx::datapath {

int mangledHostNameOf(ArchiveManagerHX& hx, const char* tag, long long jobId, uint64_t clientId, std::string& name) {
    name.clear();
    if (ZKClient(static_cast<unsigned long>(clientId)).getNetworkHostnameMangled(name, nullptr) == 0 && !name.empty())
        return 0;
    hx.log().DebugJob(tag, jobId, "Failed to get the network host name of media agent [%lu]",
                      static_cast<unsigned long>(clientId));
    name.clear();
    return kStatusFailed;
}

}  // namespace amhx::datapath
