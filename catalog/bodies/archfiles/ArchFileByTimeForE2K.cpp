// Body of the procedure archFileByTimeForE2K: the Exchange archive files of a
// subclient between two dates.
//
// Inputs: appId, archive file name, afterDate, beforeDate, copyPrecedence,
// includeAgedData. A valid data archive file of the subclient qualifies when
// it was created between the two dates (both included) and has a copy to
// read it from, chosen as in archFileByNameTime. A name that ends with
// "\e2k.db" stands for a whole storage group: every archive file whose name
// begins with what comes before it (an empty beginning takes every name);
// any other name is matched exactly.
//
// Rows come newest first (creation time, then id, descending), one per
// archive file, with its physical size on the chosen copy.
// The unary plus on the file type keeps the planner on the subclient's
// (appId, cTime) index instead of every subclient's files of that type.
#include <string>
#include <string_view>

#include "Db/Proc/archFileByTimeForE2K.h"
#include "catalog/bodies/copies/ReadCopy.h"
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "catalog/values/ArchFileTypes.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using archmgr::catalog::values::kDataType;
constexpr std::string_view kStorageGroupSuffix = "\\e2k.db";

std::string statement(const char* nameCondition) {
    return std::string("SELECT AF.id, AF.quadrelId, AF.name, AF.cTime, AF.backupLevel, AF.jobId, AFC.physicalSize, "
                       "AF.archGroupId, AGC.id "
                       "FROM archFile AF "
                       "JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId "
                       "JOIN archGroupCopy AGC ON AGC.id = AFC.archCopyId "
                       "WHERE AF.appId = ? AND +AF.fileType = ? AND AF.isValid = 1 AND AF.cTime >= ? "
                       "AND AF.cTime <= ? AND ") +
           nameCondition + " AND AFC.isValid = 1 AND " + kReadCopyCondition +
           " ORDER BY AF.cTime DESC, AF.id DESC, AF.quadrelId DESC";
}

const std::string kByName = statement("AF.name = ?");
const std::string kByStorageGroup = statement("substr(AF.name, 1, length(?)) = ?");

int archFileByTimeForE2KBody(zk::db::ProcCall& call) {
    std::string name = call.textInput(1);
    const bool storageGroup = name.ends_with(kStorageGroupSuffix);
    if (storageGroup) name.resize(name.size() - kStorageGroupSuffix.size());
    const long long precedence = call.intInput(4);
    zk::db::DBRowValues params = {call.intInput(0), kDataType, call.intInput(2), call.intInput(3), name};
    if (storageGroup) params.push_back(name);
    params.insert(params.end(), {call.intInput(5), precedence, precedence});
    return yieldQueryRows(call, (storageGroup ? kByStorageGroup : kByName).c_str(), params);
}

const zk::db::ProcRegistrar registrar("archFileByTimeForE2K", &archFileByTimeForE2KBody, {kByName, kByStorageGroup});

}  // namespace
}  // namespace archmgr::catalog
