#pragma once
// SQL of a test's own run through the layer (on its transaction's connection,
// or on a pooled one when tran is null), as zk::db's calls of the same names
// run it: what a test puts in or reads back is no code under test, and the
// mutation pass never changes it (platform/db/DBMutation.h).
#include <string>
#include <vector>

#include "platform/db/DBMutation.h"
#include "platform/db/DBQuery.h"

namespace zk::test {

inline int execStatement(DBtran* tran, const std::string& sql, const zk::db::DBRowValues& params,
                         std::string* error = nullptr) {
    const zk::db::mutation::TestsOwnSql own;
    return zk::db::execStatement(tran, sql, params, error);
}

inline int queryOneRow(DBtran* tran, const std::string& sql, const zk::db::DBRowValues& params,
                       zk::db::DBRowValues& row, std::string* error = nullptr) {
    const zk::db::mutation::TestsOwnSql own;
    return zk::db::queryOneRow(tran, sql, params, row, error);
}

inline int queryRows(DBtran* tran, const std::string& sql, const zk::db::DBRowValues& params,
                     std::vector<zk::db::DBRowValues>& rows, std::string* error = nullptr) {
    const zk::db::mutation::TestsOwnSql own;
    return zk::db::queryRows(tran, sql, params, rows, error);
}

}  // namespace zk::test
