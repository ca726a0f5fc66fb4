// Body of the procedure archFileByName: the archive files of a name, each with
// the copy to read it from.
//
// Inputs: name, appId, instanceId, clientId, copyPrecedence, includeAgedData,
// first option, second option, flags. A valid archive file qualifies when its
// subclient, instance and client match the inputs that are not 0 and it has a
// valid copy to read from: the copy whose number is copyPrecedence, or the
// lowest-numbered copy when copyPrecedence is 0 or less; aged copies (flag
// 0x100) count only when includeAgedData is above 0. The second option makes
// the name a LIKE pattern and lists every qualified archive file. With flag
// 0x2000 an exact name lists the other qualified archive files of the named
// file's job first and the named file last. The first option changes nothing
// here. r_offSet is 0: the catalogue keeps no offset of an archive file.
//
// Answers: no row when the name is in the catalogue but nothing qualifies; a
// failure row (r_archFileId -1, the code in r_jobId) with 49 when no archive
// file bears the name and with 149 when several qualify for an exact name.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Db/Proc/archFileByName.h"
#include "catalog/values/ArchFileByNameAnswers.h"
#include "catalog/values/ArchFileCopyFlags.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using zk::db::DBRowValues;

using archmgr::catalog::values::kNameNotFound;
using archmgr::catalog::values::kDuplicateName;
using archmgr::catalog::values::kAgedCopyFlag;
constexpr long long kListJobFlag = 0x2000;

namespace out = zkfam::ArchFileByName_col;

constexpr const char* kSelectQualified =
    "SELECT AF.id, AF.jobId, AF.quadrelId, AF.appId, COALESCE(APP.appTypeId, 0), AF.cTime, "
    "AF.archGroupId, AFC.archCopyId, AFC.streamNum, COALESCE(S.mediaGroupId, 0), AF.name, 0 "
    "FROM archFile AF "
    "JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId "
    "JOIN archGroupCopy AGC ON AGC.id = AFC.archCopyId "
    "LEFT JOIN APP_Application APP ON APP.id = AF.appId "
    "LEFT JOIN archStream S ON S.archGroupCopyId = AFC.archCopyId AND S.stream = AFC.streamNum "
    "WHERE AF.isValid > 0 AND AFC.isValid > 0 "
    "AND (? = 0 OR AF.appId = ?) AND (? = 0 OR APP.instance = ?) AND (? = 0 OR APP.clientId = ?) "
    "AND (? > 0 OR (AFC.flags & ?) = 0) AND (? <= 0 OR AGC.copy = ?) AND ";
constexpr const char* kOrder = " ORDER BY AF.id, AF.quadrelId, AGC.copy";

const std::string kByName = std::string(kSelectQualified) + "AF.name = ?" + kOrder;
const std::string kByPattern = std::string(kSelectQualified) + "AF.name LIKE ?" + kOrder;
const std::string kByJob = std::string(kSelectQualified) + "AF.jobId = ? AND AF.quadrelId = ?" + kOrder;
const std::string kNameKnown = "SELECT 1 FROM archFile WHERE name = ?";
const std::string kPatternKnown = "SELECT 1 FROM archFile WHERE name LIKE ?";

struct Request {
    std::string name;
    long long appId, instanceId, clientId, copyPrecedence, includeAgedData;
    bool pattern, listJob;
};

Request readRequest(const zk::db::ProcCall& call) {
    return {call.textInput(0), call.intInput(1), call.intInput(2), call.intInput(3), call.intInput(4),
            call.intInput(5), call.intInput(7) != 0, (call.intInput(8) & kListJobFlag) != 0};
}

DBRowValues filterParams(const Request& r) {
    return {r.appId, r.appId, r.instanceId, r.instanceId, r.clientId, r.clientId,
            r.includeAgedData, kAgedCopyFlag, r.copyPrecedence, r.copyPrecedence};
}

// The qualified archive files of a selection, each once, on its chosen copy.
int qualified(zk::db::ProcCall& call, const Request& r, const std::string& sql, DBRowValues selector,
              std::vector<DBRowValues>& files) {
    DBRowValues params = filterParams(r);
    params.insert(params.end(), selector.begin(), selector.end());
    std::vector<DBRowValues> rows;
    if (int rc = call.query(sql, params, rows)) return rc;
    std::set<std::pair<long long, long long>> seen;
    for (auto& row : rows) {
        auto key = std::make_pair(zk::db::asInt64(row[out::r_archFileId]), zk::db::asInt64(row[out::r_quadrelId]));
        if (seen.insert(key).second) files.push_back(std::move(row));  // rows come lowest copy first
    }
    return zk::db::DB_OK;
}

DBRowValues failureRow(int code, const std::string& name) {
    DBRowValues row(zkfam::ArchFileByName_columnCount, 0LL);
    row[out::r_archFileId] = -1LL;
    row[out::r_jobId] = static_cast<long long>(code);
    row[out::r_archFileName] = name;
    return row;
}

int answerNothingQualified(zk::db::ProcCall& call, const Request& r) {
    DBRowValues known;
    int rc = call.queryOne(r.pattern ? kPatternKnown : kNameKnown, {r.name}, known);
    if (rc == zk::db::DB_NO_DATA) call.yield(failureRow(kNameNotFound, r.name));
    return rc == zk::db::DB_NO_DATA ? zk::db::DB_OK : rc;
}

// The other qualified archive files of the named file's job, then the named file.
int listJob(zk::db::ProcCall& call, const Request& r, DBRowValues named) {
    std::vector<DBRowValues> files;
    if (int rc = qualified(call, r, kByJob, {named[out::r_jobId], named[out::r_quadrelId]}, files)) return rc;
    for (auto& file : files) {
        bool isNamed = zk::db::asInt64(file[out::r_archFileId]) == zk::db::asInt64(named[out::r_archFileId]) &&
                       zk::db::asInt64(file[out::r_quadrelId]) == zk::db::asInt64(named[out::r_quadrelId]);
        if (!isNamed) call.yield(std::move(file));
    }
    call.yield(std::move(named));
    return zk::db::DB_OK;
}

int archFileByNameBody(zk::db::ProcCall& call) {
    const Request r = readRequest(call);
    std::vector<DBRowValues> files;
    if (int rc = qualified(call, r, r.pattern ? kByPattern : kByName, {r.name}, files)) return rc;
    if (files.empty()) return answerNothingQualified(call, r);
    if (r.pattern) {
        for (auto& file : files) call.yield(std::move(file));
        return zk::db::DB_OK;
    }
    if (files.size() > 1) {
        call.yield(failureRow(kDuplicateName, r.name));
        return zk::db::DB_OK;
    }
    if (r.listJob) return listJob(call, r, std::move(files.front()));
    call.yield(std::move(files.front()));
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("archFileByName", &archFileByNameBody,
                                      {kByName, kByPattern, kByJob, kNameKnown, kPatternKnown});

}  // namespace
}  // namespace archmgr::catalog
