/*
 * Stores a pair of storage pool and client group in the association table, unless a failure armed
 * by failNextSetValue is pending. The armed failure sits in one slot of the process behind a
 * mutex, so it hits whichever object calls setValue next, and that call uses it up.
 */
#include "platform/mm/MMStoragePoolClientGroupAssociationDB.h"

#include <mutex>
#include <utility>

#include "platform/db/DBQuery.h"

namespace {

struct Failure {
    std::mutex lock;
    int code = 0;
    std::string text;
};

Failure& nextFailure() {
    static Failure failure;
    return failure;
}

// Takes the failure asked for, if any: its code (0 for none) and text.
int takeFailure(std::string& text) {
    Failure& failure = nextFailure();
    std::lock_guard<std::mutex> hold(failure.lock);
    text = std::move(failure.text);
    // The exchange puts the code back to 0, so one armed failure spoils one write.
    return std::exchange(failure.code, 0);
}

}  // namespace

int MMStoragePoolClientGroupAssociationDB::setValue(int storagePoolId, int clientGroupId, DBtran* tran) {
    clearError();
    std::string text;
    if (const int code = takeFailure(text); code != 0) {
        setError(code, text);
        return code;
    }
    std::string error;
    const int rc = zk::db::execStatement(
        tran, "INSERT OR IGNORE INTO MMStoragePoolClientGroupAssociation (storagePoolId, clientGroupId) VALUES (?, ?)",
        {static_cast<long long>(storagePoolId), static_cast<long long>(clientGroupId)}, &error);
    // 100 passes as well as 0, so a pair that the insert ignored as already present still counts
    // as recorded.
    if (rc != 0 && rc != 100) {
        setError(rc, error, rc);
        return rc;
    }
    return 0;
}

void MMStoragePoolClientGroupAssociationDB::failNextSetValue(int code, const std::string& text) {
    Failure& failure = nextFailure();
    std::lock_guard<std::mutex> hold(failure.lock);
    failure.code = code;
    failure.text = text;
}
