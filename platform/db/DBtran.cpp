/*
 * Runs a write transaction on a leased connection and keeps two process-wide registers beside it,
 * each under its own mutex: the threads with open transactions and the actions owed on rollback.
 * startTran leases the connection, begins and marks the object active; commitTran and rollbackTran
 * first tell the enrolled wrappers, then end the SQL transaction. A commit drops the waiting
 * actions, a rollback runs them. A failed commit leaves the transaction active, so the caller must
 * still call rollbackTran or destroy the object.
 */
#include "platform/db/DBtran.h"

#include <functional>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/db/DBConnection.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtable.h"
#include "platform/db/DBtranRollbackActions.h"

using namespace zk::db;

namespace {

// The threads that started the open transactions, once per transaction; kept
// past static destruction, as transactions may end then.
struct OpenTransactions {
    std::mutex lock;
    std::unordered_multiset<std::thread::id> threads;
};

OpenTransactions& openTransactions() {
    static OpenTransactions* open = new OpenTransactions;
    return *open;
}

// The actions waiting for each open transaction's rollback; kept past static
// destruction, like the open transactions.
struct RollbackActions {
    std::mutex lock;
    std::unordered_map<const DBtran*, std::vector<std::function<void()>>> byTran;
};

RollbackActions& rollbackActions() {
    static RollbackActions* actions = new RollbackActions;
    return *actions;
}

std::vector<std::function<void()>> takeRollbackActions(const DBtran* tran) {
    RollbackActions& actions = rollbackActions();
    std::lock_guard<std::mutex> guard(actions.lock);
    auto found = actions.byTran.find(tran);
    if (found == actions.byTran.end()) return {};
    // Moved out under the lock but run by the caller after its release, so an action may itself
    // call afterRollback without deadlocking on the mutex.
    std::vector<std::function<void()>> taken = std::move(found->second);
    actions.byTran.erase(found);
    return taken;
}

void runRollbackActions(const DBtran* tran) {
    for (auto& action : takeRollbackActions(tran)) {
        try {
            action();
        } catch (...) {  // an action's failure must not stop the others, nor the rollback's caller
        }
    }
}

}  // namespace

void zk::db::afterRollback(DBtran& tran, std::function<void()> action) {
    RollbackActions& actions = rollbackActions();
    std::lock_guard<std::mutex> guard(actions.lock);
    actions.byTran[&tran].push_back(std::move(action));
}

bool DBtran::openOnThisThread() {
    OpenTransactions& open = openTransactions();
    std::lock_guard<std::mutex> guard(open.lock);
    return open.threads.count(std::this_thread::get_id()) != 0;
}

void DBtran::setActive(bool active) {
    OpenTransactions& open = openTransactions();
    std::lock_guard<std::mutex> guard(open.lock);
    if (active) {
        m_thread = std::this_thread::get_id();
        open.threads.insert(m_thread);
    } else {
        // Erasing through the iterator removes one entry; erasing by value would also drop the
        // same thread's other open transactions. The stored m_thread is used because another
        // thread may end the transaction.
        open.threads.erase(open.threads.find(m_thread));
    }
    m_active = active;
}

DBtran::DBtran(bool) {}

DBtran::~DBtran() {
    if (m_active) rollbackTran();
    // The register is keyed by address, so leftovers could otherwise pass to a later DBtran built
    // at the same place.
    takeRollbackActions(this);  // a transaction never started or already ended leaves none behind
    for (DBtable* table : m_objects) table->transactionGone();
    m_objects.clear();
}

int DBtran::fail(int code, const std::string& text) {
    m_errorCode = code;
    m_errorText = text;
    return code;
}

Connection* DBtran::connection(int& code, std::string& error) {
    // A valid lease is kept until the object goes, so later transactions of this object reuse the
    // same connection.
    if (!m_lease || !*m_lease) {
        ConnectionLease lease = acquireConnection(code, error);
        if (!lease) return nullptr;
        m_lease = std::make_unique<ConnectionLease>(std::move(lease));
    }
    return m_lease->get();
}

int DBtran::startTran() {
    if (int code = faults::take(faults::Point::Start)) return fail(code, "injected fault at transaction start");
    if (m_active) return fail(DB_BAD_CALL, "the transaction is already started");
    int code = DB_OK;
    std::string error;
    Connection* conn = connection(code, error);
    if (!conn) return fail(code, error);
    // Attaching comes before begin, so a failure here leaves no transaction open.
    for (DBtable* table : m_objects)
        if (table->usesHistory() && (code = conn->attachHistory(error))) return fail(code, error);
    // Taking the write lock up front: a deferred start that upgrades later can
    // fail on a busy file without the busy time-out helping.
    code = conn->begin(error);
    if (code != DB_OK) return fail(code, error);
    setActive(true);
    return DB_OK;
}

void DBtran::endForWrappers() {
    for (DBtable* table : m_objects) table->transactionEnded();
}

int DBtran::commitTran(bool) {
    // An injected fault returns before the wrappers are told, so the transaction stays open and
    // active.
    if (int code = faults::take(faults::Point::Commit)) return fail(code, "injected fault at commit");
    if (!m_active) return fail(DB_BAD_CALL, "no transaction to commit");
    endForWrappers();
    std::string error;
    int code = m_lease->get()->commit(error);
    if (code != DB_OK) return fail(code, error);  // still open: the caller rolls back
    setActive(false);
    takeRollbackActions(this);
    return DB_OK;
}

int DBtran::rollbackTran() {
    if (!m_active) return DB_OK;
    endForWrappers();
    std::string error;
    // Marked ended before the rollback and whatever it returns, so the destructor does not roll
    // back again and the actions no longer find this transaction counted in openOnThisThread.
    setActive(false);
    Connection* conn = m_lease->get();
    int code = DB_OK;
    if (conn->inTransaction()) code = conn->rollback(error);  // else SQLite already rolled it back
    runRollbackActions(this);
    return code == DB_OK ? DB_OK : fail(code, error);
}

void DBtran::addObject(DBtable* table) {
    if (int code = faults::take(faults::Point::Register)) throw std::runtime_error("injected enrolment fault " + std::to_string(code));
    m_objects.insert(table);
}

void DBtran::removeObject(DBtable* table) { m_objects.erase(table); }

const char* DBtran::getErrorStr(int code) {
    // The detailed text belongs to the last failure; another code gets the general text. The
    // returned pointer into m_errorText holds only until the next fail.
    if (code == m_errorCode && !m_errorText.empty()) return m_errorText.c_str();
    return resultText(code);
}
