// Bodies of the procedures archChunkToVerifyUpdateVerifyTimeOnStore and
// archChunkToVerifyUpdateOCLFlag: what a verification job records on the dedup
// stores it verifies.
//
// The verify time goes to the stores of the copies the job has work rows for
// (a dedup-database run populates the chunks of its store's copy), as their
// last database verification; phases 1 to 4 are the verification's, any
// other answers -2. The OCL mark is a bit of the store's extended flags; a
// store the catalogue does not know answers 1.
#include "catalog/values/VerifyStorePhases.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kInvalidPhase = -2;
using archmgr::catalog::values::kFirstPhase;
using archmgr::catalog::values::kLastPhase;
constexpr long long kUnknownStore = 1;
// Extended flag of a store whose orphan chunks were listed after its compaction.
constexpr long long kOrphanChunksListed = 0x1000;

// Inputs: time, job.
constexpr const char* kVerifyTimeSql =
    "UPDATE IdxSIDBStore SET LastDDBVerificationTime = ? WHERE SIDBStoreId IN"
    " (SELECT S.SIDBStoreId FROM archCopySIDBStore S WHERE S.CopyId IN"
    " (SELECT DISTINCT W.CopyId FROM archChunkToVerify2 W WHERE W.AdminJobId = ?))";

// Inputs: flag, store.
constexpr const char* kOclFlagSql = "UPDATE IdxSIDBStore SET ExtendedFlags = ExtendedFlags | ? WHERE SIDBStoreId = ?";

int updateVerifyTimeOnStoreBody(ProcCall& call) {
    const long long phase = call.intInput(1);
    if (phase < kFirstPhase || phase > kLastPhase) {
        call.yield({kInvalidPhase});
        return DB_OK;
    }
    const int rc = call.exec(kVerifyTimeSql, {DBValue(zk::seams::nowSeconds()), call.input(0)});
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    call.yield({0LL});
    return DB_OK;
}

int updateOclFlagBody(ProcCall& call) {
    const int rc = call.exec(kOclFlagSql, {DBValue(kOrphanChunksListed), call.input(0)});
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    call.yield({rc == DB_OK && call.changes() > 0 ? 0LL : kUnknownStore});
    return DB_OK;
}

const ProcRegistrar verifyTimeRegistrar("archChunkToVerifyUpdateVerifyTimeOnStore", &updateVerifyTimeOnStoreBody,
                                        {kVerifyTimeSql});
const ProcRegistrar oclFlagRegistrar("archChunkToVerifyUpdateOCLFlag", &updateOclFlagBody, {kOclFlagSql});

}  // namespace
}  // namespace archmgr::catalog
