// Body of the procedure archFileByTimeDiagnose: why the search of
// archFileByTime with the same inputs found no archive file before the time.
//
// Inputs: backupSetId, appId, dataType, time, searchForward (not read),
// selectionFlag (not read), copyPrecedence, includeAgedData,
// includeReplacedIndex. One row; its o_returnCode, tried in this order:
// 40 the subclient is not in the catalogue; 41 the backup set has no
// subclient; 42 no archive file of the data type (0 any; 2 with
// includeReplacedIndex also 34); 43 none created at or before the time; 44
// none of those is valid; 45 no valid one has a valid copy; 47 only copies
// marked aged could be read (aged data not included); 46 no copy of a valid
// one can be read (of the precedence's copy number, not aged unless
// includeAgedData is above 0); else 0, also when neither a subclient nor a
// backup set is named. The names are the subclient's (the backup set's first
// subclient's client and type), and with 46 the policy of the newest valid
// archive file and its copy of the precedence; the numbers describe that
// archive file.
#include <string>
#include <vector>

#include "Db/Proc/archFileByTimeDiagnose.h"
#include "catalog/values/ArchFileCopyFlags.h"
#include "catalog/values/ArchFileTypes.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using zk::db::DBRowValues;
namespace out = zkfam::ArchFileByTimeDiagnose_col;

using archmgr::catalog::values::kIndexType;
using archmgr::catalog::values::kReplacedIndexType;
using archmgr::catalog::values::kAgedCopyFlag;

enum Reason : long long {
    kNoSubclient = 40,
    kEmptyBackupSet = 41,
    kNoFileOfType = 42,
    kNoneBeforeTime = 43,
    kNoneValid = 44,
    kNoValidCopy = 45,
    kNoReadableCopy = 46,
    kAgedCopiesOnly = 47,
};

// kAgedCopy runs only after kReadableCopy missed: the readable copies when
// aged ones count too.
enum Step { kAnyOfType, kBeforeTime, kNewestValid, kValidCopy, kReadableCopy, kAgedCopy, kStepCount };
enum Selector { kBySubclient, kByBackupSet, kSelectorCount };

std::string step(Selector selector, Step step) {
    std::string sql = step == kNewestValid
                          ? "SELECT AF.id, AF.quadrelId, AF.archGroupId, AF.cTime, AF.jobId, AF.backupLevel, AF.appId "
                          : "SELECT 1 ";
    sql += "FROM archFile AF ";
    if (step >= kValidCopy) sql += "JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId ";
    if (step >= kReadableCopy) sql += "JOIN archGroupCopy AGC ON AGC.id = AFC.archCopyId ";
    sql += selector == kBySubclient ? "WHERE AF.appId = ? " : "WHERE AF.appId IN (SELECT id FROM APP_Application WHERE backupSet = ?) ";
    sql += "AND (? = 0 OR AF.fileType IN (?, ?)) ";
    if (step != kAnyOfType) sql += "AND AF.cTime <= ? ";
    if (step >= kNewestValid) sql += "AND AF.isValid = 1 ";
    if (step >= kValidCopy) sql += "AND AFC.isValid > 0 ";
    if (step == kReadableCopy) sql += "AND (? > 0 OR (AFC.flags & ?) = 0) ";
    if (step >= kReadableCopy) sql += "AND (? <= 0 OR AGC.copy = ?) ";
    sql += step == kNewestValid ? "ORDER BY AF.cTime DESC LIMIT 1" : "LIMIT 1";
    return sql;
}

std::vector<std::string> steps(Selector selector) {
    std::vector<std::string> all;
    for (int s = 0; s < kStepCount; ++s) all.push_back(step(selector, static_cast<Step>(s)));
    return all;
}

const std::vector<std::string> kSteps[kSelectorCount] = {steps(kBySubclient), steps(kByBackupSet)};

constexpr const char* kNamesSelect =
    "SELECT COALESCE(C.name, ''), COALESCE(T.name, ''), COALESCE(B.name, ''), APP.subclientName "
    "FROM APP_Application APP LEFT JOIN APP_Client C ON C.id = APP.clientId "
    "LEFT JOIN APP_uAGType T ON T.type = APP.appTypeId LEFT JOIN APP_BackupSetName B ON B.id = APP.backupSet ";
const std::string kSubclientNames = std::string(kNamesSelect) + "WHERE APP.id = ?";
const std::string kBackupSetNames = std::string(kNamesSelect) + "WHERE APP.backupSet = ? ORDER BY APP.id LIMIT 1";
const std::string kPolicyNames =
    "SELECT AG.name, COALESCE(AGC.name, '') FROM archGroup AG "
    "LEFT JOIN archGroupCopy AGC ON AGC.archGroupId = AG.id AND AGC.copy = ? WHERE AG.id = ?";

DBRowValues emptyRow() {
    DBRowValues row(zkfam::ArchFileByTimeDiagnose_columnCount, 0LL);
    for (size_t name = out::o_clientName; name <= out::o_archCopyName; ++name) row[name] = std::string();
    return row;
}

struct Diagnosis {
    zk::db::ProcCall& call;
    Selector selector;
    DBRowValues row = emptyRow();

    // 0 when the step found a row (into found), 100 when not, else the error.
    int run(Step s, DBRowValues& found) {
        const long long dataType = call.intInput(2);
        const bool withReplaced = dataType == kIndexType && call.intInput(8) != 0;
        DBRowValues params = {call.intInput(selector == kBySubclient ? 1 : 0), dataType, dataType,
                              withReplaced ? kReplacedIndexType : dataType};
        if (s != kAnyOfType) params.emplace_back(call.intInput(3));
        if (s == kReadableCopy) params.insert(params.end(), {call.intInput(7), kAgedCopyFlag});
        if (s >= kReadableCopy) params.insert(params.end(), {call.intInput(6), call.intInput(6)});
        return call.queryOne(kSteps[selector][s], params, found);
    }

    int answer(long long reason) {
        row[out::o_returnCode] = reason;
        call.yield(std::move(row));
        return zk::db::DB_OK;
    }

    // The reason of the first step that finds nothing.
    int diagnose() {
        const Reason reasons[] = {kNoFileOfType, kNoneBeforeTime, kNoneValid, kNoValidCopy};
        for (int s = 0; s < kReadableCopy; ++s) {
            DBRowValues found;
            const int rc = run(static_cast<Step>(s), found);
            if (rc == zk::db::DB_NO_DATA) return answer(reasons[s]);
            if (rc != zk::db::DB_OK) return rc;
            if (s == kNewestValid) describe(found);
        }
        DBRowValues found;
        int rc = run(kReadableCopy, found);
        if (rc != zk::db::DB_NO_DATA) return rc == zk::db::DB_OK ? answer(0) : rc;
        if (call.intInput(7) <= 0) {
            rc = run(kAgedCopy, found);
            if (rc == zk::db::DB_OK) return answer(kAgedCopiesOnly);
            if (rc != zk::db::DB_NO_DATA) return rc;
        }
        if (int names = policyNames()) return names;
        return answer(kNoReadableCopy);
    }

    void describe(const DBRowValues& file) {
        const int columns[] = {out::o_archFileId, out::o_quadrelId, out::o_archGroupId, out::o_createTime,
                               out::o_jobId,      out::o_backupLevel, out::o_appId};
        for (size_t i = 0; i < file.size(); ++i) row[columns[i]] = file[i];
    }

    int policyNames() {
        DBRowValues names;
        const int rc = call.queryOne(kPolicyNames, {call.intInput(6), zk::db::asInt64(row[out::o_archGroupId])}, names);
        if (rc == zk::db::DB_NO_DATA) return zk::db::DB_OK;
        if (rc != zk::db::DB_OK) return rc;
        row[out::o_archGroupName] = names[0];
        row[out::o_archCopyName] = names[1];
        return zk::db::DB_OK;
    }

    // 0 with the names filled, 100 when the subclient or backup set has none.
    int subclientNames() {
        DBRowValues names;
        const int rc = call.queryOne(selector == kBySubclient ? kSubclientNames : kBackupSetNames,
                                     {call.intInput(selector == kBySubclient ? 1 : 0)}, names);
        if (rc != zk::db::DB_OK) return rc;
        row[out::o_clientName] = names[0];
        row[out::o_appTypeName] = names[1];
        row[out::o_backupSetName] = names[2];
        if (selector == kBySubclient) row[out::o_subclientName] = names[3];
        return zk::db::DB_OK;
    }
};

int archFileByTimeDiagnoseBody(zk::db::ProcCall& call) {
    const long long backupSetId = call.intInput(0), appId = call.intInput(1);
    if (appId == 0 && backupSetId == 0) {
        Diagnosis nothing{call, kBySubclient};
        return nothing.answer(0);
    }
    Diagnosis diagnosis{call, appId != 0 ? kBySubclient : kByBackupSet};
    const int rc = diagnosis.subclientNames();
    if (rc == zk::db::DB_NO_DATA) return diagnosis.answer(appId != 0 ? kNoSubclient : kEmptyBackupSet);
    if (rc != zk::db::DB_OK) return rc;
    return diagnosis.diagnose();
}

const zk::db::ProcRegistrar registrar(
    "archFileByTimeDiagnose", &archFileByTimeDiagnoseBody,
    [] {
        std::vector<std::string> all = kSteps[kBySubclient];
        all.insert(all.end(), kSteps[kByBackupSet].begin(), kSteps[kByBackupSet].end());
        all.insert(all.end(), {kSubclientNames, kBackupSetNames, kPolicyNames});
        return all;
    }());

}  // namespace
}  // namespace archmgr::catalog
