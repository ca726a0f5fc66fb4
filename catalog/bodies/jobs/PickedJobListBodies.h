#pragma once
// The shape of the picker procedures that take a picked-jobs document
// (<r><h jobId="..." quadrelId="..." />...</r>) and answer one retVal: 0, or
// 1 when the list cannot be read (nothing changes).
#include "catalog/bodies/rows/XmlNumberRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {

inline int answerRetVal(zk::db::ProcCall& call, long long retVal) {
    call.yield({zk::db::DBValue(retVal)});
    return zk::db::DB_OK;
}

// Runs sql once per listed job with (input 0, job id, deployment).
inline int forEachPickedJob(zk::db::ProcCall& call, const char* sql) {
    constexpr long long kUnreadableList = 1;
    const auto jobs = readXmlNumberRows(call.textInput(1), "r", "h", {"jobId", "quadrelId"});
    if (!jobs) return answerRetVal(call, kUnreadableList);
    for (const auto& job : *jobs)
        if (const int rc = call.exec(sql, {call.input(0), zk::db::DBValue(job[0]), zk::db::DBValue(job[1])});
            rc != zk::db::DB_OK)
            return rc;
    return answerRetVal(call, 0);
}

}  // namespace archmgr::catalog
