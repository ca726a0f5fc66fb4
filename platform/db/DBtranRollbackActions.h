#pragma once
// Work outside the catalogue that must follow a transaction's rollback: an
// action given for an open transaction runs once the transaction has been
// rolled back (by rollbackTran, or when it goes while still open) and is
// dropped when the transaction commits. It runs on the thread that rolls
// back, after the transaction has ended, and must not throw.
#include <functional>

class DBtran;

namespace zk::db {

void afterRollback(DBtran& tran, std::function<void()> action);

}  // namespace zk::db
