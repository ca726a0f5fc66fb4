#include "platform/jobs/ZKManageDBForJM.h"

#include "platform/db/DBQuery.h"

bool ZKManageDBForJM::insertJobOptions(int quadrelId, unsigned long jobId, int optionKind, const std::string& name,
                                       long long numValue, const std::string& textValue, bool) {
    return zk::db::execStatement(m_tran,
                                 "INSERT OR REPLACE INTO JMJobOptions (jobId, quadrelId, optionType, optionName,"
                                 " numValue, textValue) VALUES (?, ?, ?, ?, ?, ?)",
                                 {static_cast<long long>(jobId), quadrelId, optionKind, name, numValue, textValue}) ==
           0;
}
