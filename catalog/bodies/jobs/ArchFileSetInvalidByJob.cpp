// Body of the procedure archFileSetInvalidByJob: marks the listed archive
// files of a job invalid (isValid 0). A listed id that is not an archive file
// of that job in that deployment is left alone.
//
// Inputs: job id; deployment; two numbers not read; a text not read; the
// archive file ids as decimals separated by commas (empty: none); a number not
// read. Output: retVal 0 when done, 1 when the id list is not decimal ids
// (nothing is changed then).
#include <string>
#include <vector>

#include "catalog/access/DecimalList.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

constexpr const char* kInvalidateSql = "UPDATE archFile SET isValid = 0 WHERE id = ? AND quadrelId = ? AND jobId = ?";

constexpr long long kBadList = 1;

int archFileSetInvalidByJobBody(ProcCall& call) {
    const long long jobId = call.intInput(0);
    const long long quadrelId = call.intInput(1);
    const auto ids = parseDecimalList(call.textInput(5));
    if (!ids) {
        call.yield({kBadList});
        return DB_OK;
    }
    for (long long id : *ids)
        if (int rc = call.exec(kInvalidateSql, {id, quadrelId, jobId}); rc != DB_OK) return rc;
    call.yield({0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archFileSetInvalidByJob", &archFileSetInvalidByJobBody, {kInvalidateSql});

}  // namespace
}  // namespace archmgr::catalog
