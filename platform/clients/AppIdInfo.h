#pragma once
// The identity of an application (agent or subclient) of a deployment, as the
// platform's application-id interface takes it for a creation and hands it
// out for an application that exists: its data and log storage policies,
// deployment, client, agent type, instance, backup set and subclient. The
// backup set is named, not numbered, when an application is created.
#include <string>

// The instance of an agent that has only one.
constexpr unsigned long ZK_DEFAULT_INSTANCE_ID = 1;

struct AppIdInfo {
    void* pointer = nullptr;
    unsigned long dataArchGroupId = 0;
    unsigned long logArchGroupId = 0;
    unsigned long quadrelId = 0;
    unsigned long clientId = 0;
    unsigned long appTypeId = 0;
    unsigned long instanceId = 0;
    unsigned long backupSetId = 0;
    unsigned long subclientId = 0;
    std::string firstName;
    std::string backupSetName;
    std::string subclientName;
    int number = 0;
};
