#include "platform/db/DBReadSnapshot.h"

#include <string>

#include "platform/db/DBResult.h"

namespace zk::db {
namespace {
thread_local Connection* t_snapshot = nullptr;
}  // namespace

// A snapshot that cannot begin leaves the reads as they were: each on its own.
DBReadSnapshot::DBReadSnapshot() {
    if (t_snapshot) return;
    int code = DB_OK;
    std::string error;
    ConnectionLease lease = acquireConnection(code, error);
    if (!lease || lease.get()->beginRead(error) != DB_OK) return;
    m_lease = std::move(lease);
    t_snapshot = m_lease.get();
}

DBReadSnapshot::~DBReadSnapshot() {
    if (!m_lease) return;
    t_snapshot = nullptr;
    std::string error;
    if (m_lease.get()->commit(error) != DB_OK) m_lease.get()->rollback(error);
}

Connection* DBReadSnapshot::current() { return t_snapshot; }

}  // namespace zk::db
