#pragma once
// The texts of a pipeline information reply: the core allocates them (new[])
// for the receiver, which sends them with every unfilled text as the empty
// text and releases them afterwards.
#include <type_traits>

#include "service/datapath/PipelineInfoMsgs.h"

namespace amhx::datapath {

inline void releaseTexts(ZKA_GetPipelineInfo90Resp_t& resp) {
    for (char** text : {&resp.archGroupName, &resp.mediaAgentName, &resp.srcInterface, &resp.destInterface,
                        &resp.pipelineSrcClientName, &resp.pipelineDestClientName}) {
        delete[] *text;
        *text = nullptr;
    }
}

inline void releaseTexts(ZKA_GetPipelineInfo110Resp_t& resp) {
    releaseTexts(static_cast<ZKA_GetPipelineInfo90Resp_t&>(resp));
    delete[] resp.restoreMediaAgentHostName;
    resp.restoreMediaAgentHostName = nullptr;
}

// The reply as it goes out: a text no step filled is the empty text.
template <class Resp>
Resp withEmptyTexts(const Resp& resp) {
    Resp sent = resp;
    static char empty[] = "";
    for (char** text : {&sent.archGroupName, &sent.mediaAgentName, &sent.srcInterface, &sent.destInterface,
                        &sent.pipelineSrcClientName, &sent.pipelineDestClientName})
        if (!*text) *text = empty;
    for (const char** text : {&sent.constantText41, &sent.constantText42})
        if (!*text) *text = "";
    if constexpr (std::is_same_v<Resp, ZKA_GetPipelineInfo110Resp_t>)
        if (!sent.restoreMediaAgentHostName) sent.restoreMediaAgentHostName = empty;
    return sent;
}

}  // namespace amhx::datapath
