// Body of the procedure ArchGroupReassociateSubclientGUIAuditTrail: records one
// audit-trail entry (operation, audit message id, flags, the time) with the
// parameters of the audit document in document order. The document is read
// by an XML parser, so escaped values are stored as the caller's own text.
// One row: retVal 0 and an empty message; a document that is not
// <GAT><Param paramMsgId="number" paramString="text"/>...</GAT> is refused.
#include <pugixml.hpp>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/bodies/rows/XmlNumberRows.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

using Params = std::vector<std::pair<long long, std::string>>;

constexpr const char* kEntrySql =
    "INSERT INTO ArchGUIAuditTrail (operation, auditMessageId, flags, auditTime) VALUES (?, ?, ?, ?)";
constexpr const char* kParamSql =
    "INSERT INTO ArchGUIAuditTrailParam (auditId, position, paramMsgId, paramString) VALUES (?, ?, ?, ?)";

std::optional<Params> readParams(const std::string& document) {
    pugi::xml_document doc;
    if (!doc.load_string(document.c_str())) return std::nullopt;
    const pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "GAT") != 0 || root.next_sibling()) return std::nullopt;
    Params params;
    for (pugi::xml_node param : root.children()) {
        const pugi::xml_attribute value = param.attribute("paramString");
        const auto id = readXmlWord64(param.attribute("paramMsgId").value());
        if (param.type() != pugi::node_element || std::strcmp(param.name(), "Param") != 0 || !value || !id ||
            param.first_child())
            return std::nullopt;
        params.emplace_back(*id, value.value());
    }
    return params;
}

int archGroupReassociateSubclientGUIAuditTrailBody(ProcCall& call) {
    const auto params = readParams(call.textInput(2));
    if (!params) {
        call.setError("the audit document is not a GAT element of Param elements");
        return DB_BAD_CALL;
    }
    int rc = call.exec(kEntrySql, {call.intInput(0), call.intInput(1), call.intInput(3),
                                   static_cast<long long>(zk::seams::nowSeconds())});
    const long long auditId = call.lastInsertId();
    long long position = 0;
    for (const auto& [id, value] : *params) {
        if (rc != DB_OK) return rc;
        rc = call.exec(kParamSql, {auditId, ++position, id, value});
    }
    if (rc != DB_OK) return rc;
    call.yield({0LL, std::string()});
    return DB_OK;
}

const ProcRegistrar registrar("ArchGroupReassociateSubclientGUIAuditTrail",
                              &archGroupReassociateSubclientGUIAuditTrailBody, {kEntrySql, kParamSql});

}  // namespace
}  // namespace archmgr::catalog
