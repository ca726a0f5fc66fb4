/*
 * Turns a recall's settings into the task request that carries them, in two steps. The first
 * writes the settings as an XML text in which each element names the Java class of its value. The
 * second stores that text unchanged in the options of a subtask and nests records from the inside
 * out: a child is filled, then moved into its parent, up to the request.
 */
#include "service/mediaagents/RecallTaskRequest.h"

namespace amhx::mediaagents {
namespace {

constexpr const char* kString = "java.lang.String";
constexpr const char* kBoolean = "java.lang.Boolean";
constexpr const char* kInteger = "java.lang.Integer";

// The value is appended without escaping, so it must contain no markup characters; the callers
// here pass only decimal numbers and true or false.
void element(std::string& doc, const char* name, const char* type, const std::string& value) {
    doc += std::string("<") + name + " class=\"" + type + "\">" + value + "</" + name + ">";
}

void emptyElement(std::string& doc, const char* name, const char* type) {
    doc += std::string("<") + name + " class=\"" + type + "\"/>";
}

std::unique_ptr<VLMessageBase> record(int group, int id) { return std::make_unique<VLMessageBase>(group, id); }

}  // namespace

std::string recallWorkflowInputs(const RecallInputs& in) {
    std::string doc = "<inputs>";
    element(doc, "job_id", kString, std::to_string(in.jobId));
    element(doc, "ignore_jpr", kBoolean, "true");
    element(doc, "retry_interval_mins", kInteger, "0");
    emptyElement(doc, "amazonLine", kString);
    emptyElement(doc, "amazonString", kString);
    element(doc, "recall_period", kInteger, std::to_string(in.recallPeriodDays));
    element(doc, "recall_mode", kInteger, std::to_string(in.recallModeAWS));
    emptyElement(doc, "azureLine", kString);
    emptyElement(doc, "azureString", kString);
    element(doc, "move_back_data", kBoolean, "true");
    element(doc, "recall_mode_azure", kInteger, std::to_string(in.recallModeAzure));
    // Spelled out because std::to_string on a bool would give 1 or 0, unlike the other Boolean
    // elements.
    element(doc, "bIndexOnlyRecall", kBoolean, in.indexOnly ? "true" : "false");
    return doc + "</inputs>";
}

std::unique_ptr<TMMsg::CreateTaskReq> buildRecallTaskRequest(const std::string& workflowInputs) {
    auto subTask = std::make_unique<TMMsg::SubTaskInfo>();
    auto subTaskType = record(12, 10);
    subTaskType->setNumber({3, 6}, 1);
    subTaskType->setNumber({4, 7}, 2001);
    // The move leaves subTaskType null, so its numbers have to be set before this line.
    subTask->setRecord({1, 1}, std::move(subTaskType));
    auto options = record(12, 262);
    options->setText({11, 11}, workflowInputs);
    subTask->setRecord({4, 4}, std::move(options));

    auto workflow = std::make_unique<ZkEntities::GenericEntity>();
    workflow->setNumber({0, 0}, 83);
    workflow->setText({91, 220}, kRecallWorkflowName);

    auto taskInfo = record(12, 367);
    taskInfo->setNumber({9, 12}, 3);
    taskInfo->setNumber({5, 8}, 1);
    auto task = record(12, 40);
    task->setRecord({1, 1}, std::move(taskInfo));
    task->addToList({5, 5}, std::move(subTask));
    task->addToList({3, 3}, std::move(workflow));

    auto request = std::make_unique<TMMsg::CreateTaskReq>();
    request->setRecord({2, 2}, std::move(task));
    // The caller owns the request and, through it, the records moved in above.
    return request;
}

}  // namespace amhx::mediaagents
