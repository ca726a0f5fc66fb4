/*
 * Answers the storage policy check from a scripted reply and logs each policy id asked about.
 * Check, script and reset share one static record under its mutex, so the allowed flag and its
 * code always change and are read as a pair.
 */
#include "platform/clients/PropertiesQuery.h"

#include <mutex>

namespace {

struct Script {
    std::mutex lock;
    bool allowed = true;
    int code = 0;
    std::vector<int> asked;
};

Script& script() {
    static Script instance;
    return instance;
}

}  // namespace

// Logs the id whether or not the answer is a refusal, in call order and with repeats kept; code is
// written in both cases.
bool PropertiesQuery::checkIsStoragePolicyEntityAssociationAllowed(int archGroupId, int& code, void*) {
    Script& s = script();
    std::lock_guard<std::mutex> hold(s.lock);
    s.asked.push_back(archGroupId);
    code = s.code;
    return s.allowed;
}

void PropertiesQuery::scriptAssociationCheck(bool allowed, int code) {
    Script& s = script();
    std::lock_guard<std::mutex> hold(s.lock);
    s.allowed = allowed;
    s.code = code;
}

// Returns a copy made under the lock, so later checks do not alter it.
std::vector<int> PropertiesQuery::askedPolicies() {
    Script& s = script();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.asked;
}

void PropertiesQuery::clearTestHooks() {
    Script& s = script();
    std::lock_guard<std::mutex> hold(s.lock);
    s.allowed = true;
    s.code = 0;
    s.asked.clear();
}
