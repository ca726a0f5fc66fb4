#pragma once
// The job manager's task request that starts the workflow "Cloud Storage
// Archive Recall" for a restore job.
#include <memory>
#include <string>

#include "platform/msg/TMMsg.h"

namespace amhx::mediaagents {

constexpr const char* kRecallWorkflowName = "Cloud Storage Archive Recall";

struct RecallInputs {
    unsigned long jobId = 0;
    int recallPeriodDays = 7;
    int recallModeAWS = 0;
    int recallModeAzure = 0;
    bool indexOnly = false;
};

// The workflow's input document.
std::string recallWorkflowInputs(const RecallInputs& inputs);
std::unique_ptr<TMMsg::CreateTaskReq> buildRecallTaskRequest(const std::string& workflowInputs);

}  // namespace amhx::mediaagents
