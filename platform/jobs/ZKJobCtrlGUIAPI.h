#pragma once
// The client of the central server's job controller as operator tools use it:
// a list of jobs, a failure reason, and a kill or force-kill request for the
// listed jobs. Each request empties the list. The stand-in records every
// request in this process; what the controller does with it is a test's
// choice: by default it can be reached, every request is sent and no job
// leaves the job table.
#include <string>
#include <vector>

class ZKJobCtrlGUIAPI {
public:
    // Attaches to the job controller on hostName: true when it can be reached.
    bool init(const std::string& hostName);
    void add(int jobId);
    // The reason recorded with the jobs that the next request kills.
    void setUserEntredFailureReason(const std::string& reason);
    // Asks the controller to kill the listed jobs: true when the request was sent.
    bool kill(int flags);
    // The same, with force.
    bool forceKill(int flags);

    // What the controller does; a removal takes the killed jobs' rows out of
    // the job table (JMJobInfo) as the request is sent.
    struct Behaviour {
        bool reachable = true;
        bool killSent = true;
        bool forceKillSent = true;
        bool removeOnKill = false;
        bool removeOnForceKill = false;
    };
    // One request as it was sent: "kill" or "forceKill", the controller's host,
    // the listed jobs and the failure reason.
    struct Request {
        std::string operation;
        std::string hostName;
        std::vector<int> jobIds;
        std::string reason;

        bool operator==(const Request&) const = default;
    };
    // Test hooks: the behaviour of every client from now on, the requests sent
    // so far, the attachments tried, and forgetting all of it.
    static void setBehaviour(const Behaviour& behaviour);
    static std::vector<Request> requests();
    static int initCalls();
    static void reset();

private:
    bool send(const char* operation, bool sent, bool removeJobs);

    std::string m_hostName;
    std::vector<int> m_jobIds;
    std::string m_reason;
};
