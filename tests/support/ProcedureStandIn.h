#pragma once
// Stands a test body in for a registered procedure for one scope.
#include <string>

#include "platform/db/DBProcRegistry.h"

namespace zk::test {

class ProcedureStandIn {
public:
    ProcedureStandIn(std::string object, zk::db::ProcBody body)
        : m_object(std::move(object)), m_original(zk::db::replaceProcedure(m_object, body)) {}
    ~ProcedureStandIn() { zk::db::replaceProcedure(m_object, m_original); }
    ProcedureStandIn(const ProcedureStandIn&) = delete;
    ProcedureStandIn& operator=(const ProcedureStandIn&) = delete;

private:
    std::string m_object;
    zk::db::ProcBody m_original;
};

}  // namespace zk::test
