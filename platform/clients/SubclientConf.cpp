/*
 * Reads and writes subclient properties, behind a layer of hooks with which tests can make a call
 * fail. A hooked operation first asks failure() and goes on to the real read or write only when
 * that gives 0; setIndexSubClient has no hook. The recorded marks and planned failures are shared
 * by all objects in the process and guarded by hooksLock, so they stay until clearTestHooks
 * empties them.
 */
#include "platform/clients/SubclientConf.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "platform/clients/SubclientProperty.h"
#include "platform/db/DBResult.h"

namespace {

struct Failure {
    int code = 0;
    bool thrown = false;
};

std::mutex hooksLock;
std::vector<SubclientConf::ConvertMark> marks;
std::map<std::pair<SubclientConf::Operation, unsigned long>, Failure> failures;

}  // namespace

std::vector<SubclientConf::ConvertMark> SubclientConf::convertMarks() {
    std::lock_guard<std::mutex> guard(hooksLock);
    return marks;
}

void SubclientConf::failFor(Operation operation, unsigned long appId, int code, bool thrown) {
    std::lock_guard<std::mutex> guard(hooksLock);
    // A second call for the same operation and subclient replaces the earlier failure; code 0
    // without thrown lets the operation run normally again.
    failures[{operation, appId}] = Failure{code, thrown};
}

void SubclientConf::clearTestHooks() {
    std::lock_guard<std::mutex> guard(hooksLock);
    marks.clear();
    failures.clear();
}

int SubclientConf::failure(Operation operation) const {
    Failure found;
    {
        std::lock_guard<std::mutex> guard(hooksLock);
        const auto it = failures.find({operation, getSubclientId()});
        if (it != failures.end()) found = it->second;
    }
    if (found.thrown) throw std::runtime_error("application manager failed on the subclient");
    return found.code;
}

int SubclientConf::setIndexSubClient(bool isIndex, DBtran* tran) {
    return zk::clients::writeSubclientProperty(getSubclientId(), "Index SubClient", isIndex ? "1" : "0", tran);
}

int SubclientConf::isPropertyOn(const char* name, bool& on) {
    int value = 0;
    const int rc = getPropertyNumber(name, value);
    // An unset property is no error: value starts at 0, so it reads as off. Any other code returns
    // before on is written.
    if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) return rc;
    on = value != 0;
    return 0;
}

int SubclientConf::isSubClientTurbo(bool& turbo, void*) {
    if (const int rc = failure(Operation::Turbo)) return rc;
    return isPropertyOn("Turbo Mode", turbo);
}

// The property is read outside any transaction.
int SubclientConf::isSnapBackupEnabled(bool& enabled, DBtran*) {
    if (const int rc = failure(Operation::SnapBackup)) return rc;
    return isPropertyOn("Enable Snap Backup", enabled);
}

// The name is read outside any transaction.
int SubclientConf::getSubclientName(std::string& name, DBtran*) {
    if (const int rc = failure(Operation::Name)) return rc;
    return getName(name);
}

int SubclientConf::setConvertNextJobToFull(bool convert, int clearReason, DBtran* tran) {
    {
        // Recorded before the failure check, so that calls made to fail are listed too. The inner
        // scope drops the lock first because failure() takes the same mutex, which is not
        // recursive.
        std::lock_guard<std::mutex> guard(hooksLock);
        marks.push_back({getSubclientId(), convert, clearReason});
    }
    if (const int rc = failure(Operation::ConvertMark)) return rc;
    return zk::clients::writeSubclientProperty(getSubclientId(), "Convert Next Job To Full", convert ? "1" : "0",
                                               tran);
}
