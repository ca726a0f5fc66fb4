#pragma once
// Fetches a job-list procedure's rows onto the caller's list (not cleared
// first) and reads the end as the workflows' job lists do: 220 for no row,
// the errorCode of a lone row that carries one, 0 otherwise; 222 after a
// database error, whose text goes to the line (rows fetched before it stay).
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"

namespace amhx::snapchecks {

constexpr int kNoJobs = 220;
constexpr int kJobListFailed = 222;

template <class Proc, class Row>
int fetchJobList(ArchiveManagerHX& hx, Proc& proc, std::vector<Row>& rows, const char* tag, const char* failedLine) {
    int state = 0;
    int rc;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) rows.push_back(*proc.getDataPtr());
    if (rc != zk::db::DB_NO_DATA) {
        hx.log().Debug(tag, failedLine, proc.getErrorStr(rc));
        return kJobListFailed;
    }
    if (rows.empty()) return kNoJobs;
    return rows.size() == 1 ? rows.front().errorCode : 0;
}

}  // namespace amhx::snapchecks
