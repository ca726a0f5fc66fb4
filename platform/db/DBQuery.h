#pragma once
// Plain SQL reads and writes for the platform's own readers (media manager,
// clients, job manager), which reach their tables without catalogue families.
// They run on the transaction's connection when one is given, else on a pooled
// connection. Results as the layer's: 0, 100 (no row or no row changed) or an
// error code with its text in *error.
#include <string>
#include <vector>

#include "platform/db/DBValue.h"

class DBtran;

namespace zk::db {

int queryOneRow(DBtran* tran, const std::string& sql, const DBRowValues& params, DBRowValues& row,
                std::string* error = nullptr);
// Every row of the statement's result, in order; 0 also when there is none.
int queryRows(DBtran* tran, const std::string& sql, const DBRowValues& params, std::vector<DBRowValues>& rows,
              std::string* error = nullptr);
int execStatement(DBtran* tran, const std::string& sql, const DBRowValues& params, std::string* error = nullptr);
// A write on a pooled connection that gives up at once (DB_BUSY) when another
// writer holds the catalogue, the calling thread's own transaction included.
int execStatementNoWait(const std::string& sql, const DBRowValues& params, std::string* error = nullptr);

}  // namespace zk::db
