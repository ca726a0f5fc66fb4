#include "platform/db/DBtran.h"

#include "platform/db/DBConnection.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtable.h"

using namespace zk::db;

DBtran::DBtran(bool) {}

DBtran::~DBtran() {
    if (m_active) rollbackTran();
    for (DBtable* table : m_objects) table->transactionGone();
    m_objects.clear();
}

int DBtran::fail(int code, const std::string& text) {
    m_errorCode = code;
    m_errorText = text;
    return code;
}

Connection* DBtran::connection(int& code, std::string& error) {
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
    for (DBtable* table : m_objects)
        if (table->usesHistory() && (code = conn->attachHistory(error))) return fail(code, error);
    // Taking the write lock up front: a deferred start that upgrades later can
    // fail on a busy file without the busy time-out helping.
    code = conn->begin(error);
    if (code != DB_OK) return fail(code, error);
    m_active = true;
    return DB_OK;
}

void DBtran::endForWrappers() {
    for (DBtable* table : m_objects) table->transactionEnded();
}

int DBtran::commitTran(bool) {
    if (int code = faults::take(faults::Point::Commit)) return fail(code, "injected fault at commit");
    if (!m_active) return fail(DB_BAD_CALL, "no transaction to commit");
    endForWrappers();
    std::string error;
    int code = m_lease->get()->commit(error);
    if (code != DB_OK) return fail(code, error);  // still open: the caller rolls back
    m_active = false;
    return DB_OK;
}

int DBtran::rollbackTran() {
    if (!m_active) return DB_OK;
    endForWrappers();
    std::string error;
    m_active = false;
    Connection* conn = m_lease->get();
    if (!conn->inTransaction()) return DB_OK;  // SQLite already rolled it back
    int code = conn->rollback(error);
    return code == DB_OK ? DB_OK : fail(code, error);
}

void DBtran::addObject(DBtable* table) {
    if (int code = faults::take(faults::Point::Register)) throw std::runtime_error("injected enrolment fault " + std::to_string(code));
    m_objects.insert(table);
}

void DBtran::removeObject(DBtable* table) { m_objects.erase(table); }

const char* DBtran::getErrorStr(int code) {
    if (code == m_errorCode && !m_errorText.empty()) return m_errorText.c_str();
    return resultText(code);
}
