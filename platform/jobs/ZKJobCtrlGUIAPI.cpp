/*
 * Plays the job controller inside the process. A client gathers job ids and a reason, and kill()
 * or forceKill() hands them to send(), which may delete the jobs' rows and then records the
 * request. What the calls answer comes from a single Controller shared by the clients, guarded by
 * its mutex and changed through setBehaviour().
 */
#include "platform/jobs/ZKJobCtrlGUIAPI.h"

#include <mutex>

#include "platform/db/DBQuery.h"

namespace {

struct Controller {
    std::mutex lock;
    ZKJobCtrlGUIAPI::Behaviour behaviour;
    std::vector<ZKJobCtrlGUIAPI::Request> requests;
    int initCalls = 0;
};

Controller& controller() {
    static Controller instance;
    return instance;
}

// Returns a copy so that the lock is free again before send() takes it; std::mutex is not
// recursive, and holding it across that call would deadlock.
ZKJobCtrlGUIAPI::Behaviour currentBehaviour() {
    std::lock_guard<std::mutex> hold(controller().lock);
    return controller().behaviour;
}

void removeFromJobTable(const std::vector<int>& jobIds) {
    for (int jobId : jobIds) zk::db::execStatement(nullptr, "DELETE FROM JMJobInfo WHERE jobId = ?", {jobId});
}

}  // namespace

bool ZKJobCtrlGUIAPI::init(const std::string& hostName) {
    std::lock_guard<std::mutex> hold(controller().lock);
    ++controller().initCalls;
    m_hostName = hostName;
    return controller().behaviour.reachable;
}

void ZKJobCtrlGUIAPI::add(int jobId) { m_jobIds.push_back(jobId); }

void ZKJobCtrlGUIAPI::setUserEntredFailureReason(const std::string& reason) { m_reason = reason; }

bool ZKJobCtrlGUIAPI::kill(int) {
    const Behaviour behaviour = currentBehaviour();
    return send("kill", behaviour.killSent, behaviour.removeOnKill);
}

bool ZKJobCtrlGUIAPI::forceKill(int) {
    const Behaviour behaviour = currentBehaviour();
    return send("forceKill", behaviour.forceKillSent, behaviour.removeOnForceKill);
}

bool ZKJobCtrlGUIAPI::send(const char* operation, bool sent, bool removeJobs) {
    std::vector<int> jobIds;
    // Taken before sent is looked at, so a refused request empties the list as well. The reason is
    // not cleared: it goes with later requests until it is set again.
    jobIds.swap(m_jobIds);
    if (!sent) return false;
    // Runs before the lock is taken, so other clients do not wait for the database.
    if (removeJobs) removeFromJobTable(jobIds);
    std::lock_guard<std::mutex> hold(controller().lock);
    controller().requests.push_back({operation, m_hostName, std::move(jobIds), m_reason});
    return true;
}

void ZKJobCtrlGUIAPI::setBehaviour(const Behaviour& behaviour) {
    std::lock_guard<std::mutex> hold(controller().lock);
    controller().behaviour = behaviour;
}

std::vector<ZKJobCtrlGUIAPI::Request> ZKJobCtrlGUIAPI::requests() {
    std::lock_guard<std::mutex> hold(controller().lock);
    return controller().requests;
}

int ZKJobCtrlGUIAPI::initCalls() {
    std::lock_guard<std::mutex> hold(controller().lock);
    return controller().initCalls;
}

void ZKJobCtrlGUIAPI::reset() {
    std::lock_guard<std::mutex> hold(controller().lock);
    controller().behaviour = Behaviour{};
    controller().requests.clear();
    controller().initCalls = 0;
}
