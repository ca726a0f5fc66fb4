// Creation of a data interface pair: the network interfaces over which data
// flows from a source to a destination, each a client or a client group. A
// pair of the same ends and interfaces in either direction makes the creation
// a success that adds nothing. A new pair goes to the work queue, so that the
// firewall entries of its ends follow, and the use counts of the pairs
// between its ends start again from 0.
#include <array>
#include <string>

#include "Db/Tbl/archPipeline.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/OwnTransaction.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "service/policycreation/PipelineRecords.h"
#include "service/policycreation/WildcardDIPWorkqueueParams.h"
#include "service/policycreation/WildcardInterfaces.h"

namespace {

constexpr const char* kTag = "ArMgrHX::createArchPipeline";
constexpr size_t kInterfaceWidth = sizeof(ArchPipeline_t::srcInterface) - 1;

// The where texts of one combination of ends. The interface texts are bound
// and their LIKE wildcards escaped, so that a text matches only itself. The
// duplicate check takes the source end, the destination end, the source and
// destination interfaces, then the same for the reverse direction; the reset
// takes the source and destination ends.
struct EndForms {
    const char* duplicates;
    const char* resetUseCounts;
};

#define AM_PAIR(src, dest)                                                                  \
    "(" src " = %d AND " dest " = %d AND srcInterface LIKE '%s' ESCAPE '\\' AND destInterface" \
    " LIKE '%s' ESCAPE '\\')"

// Indexed by (source is a group) + 2 * (destination is a group).
constexpr std::array<EndForms, 4> kEndForms = {{
    {AM_PAIR("srcClientId", "destClientId") " OR " AM_PAIR("srcClientId", "destClientId"),
     "(srcClientId = %d AND destClientId = %d) OR (destClientId = %d AND srcClientId = %d)"},
    {AM_PAIR("srcGroupId", "destClientId") " OR " AM_PAIR("srcClientId", "destGroupId"),
     "(srcGroupId = %d AND destClientId = %d)"},
    {AM_PAIR("srcClientId", "destGroupId") " OR " AM_PAIR("srcGroupId", "destClientId"),
     "(srcClientId = %d AND destGroupId = %d)"},
    {AM_PAIR("srcGroupId", "destGroupId") " OR " AM_PAIR("srcGroupId", "destGroupId"),
     "(srcGroupId = %d AND destGroupId = %d)"},
}};

#undef AM_PAIR

// The pair to create, its ids as the 32-bit columns hold them.
struct NewPair {
    int srcClient, destClient, srcGroup, destGroup;
    int srcEnd, destEnd;  // the group where an end is a group, else the client
    const EndForms* forms;
    bool betweenClients;
    std::string srcLike, destLike;
};

void dropNoDefaultInterface(std::string& interfaceText) {
    if (interfaceText == kNoDefaultInterface) interfaceText.clear();
}

// The text as a LIKE pattern that matches only itself.
std::string likeItself(const std::string& text) {
    std::string pattern;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

class PipelineCreation {
public:
    PipelineCreation(ArchiveManagerHX& hx, const CreateArchPipelineArgs_t& args, const NewPair& pair)
        : m_hx(hx), m_args(args), m_pair(pair) {}

    int run(DBtran* tran) {
        int existing = 0;
        if (int status = countExisting(tran, existing); status != 0) return status;
        if (existing > 0) return 0;
        ArchPipeline_t row;
        if (int status = insert(tran, row); status != 0) return status;
        if (ArchiveManagerHX::SubmitWorkQueueRequestForDIP(&row, nullptr, App::WILDCARD_DIP_PAIR_CREATED, tran) != 0) {
            logWithIds("Error inserting new workqueue token for processing firewall entries for", " ",
                       "the work queue did not take the token");
            return amhx::kStatusFailed;
        }
        return resetUseCounts(tran);
    }

private:
    int countExisting(DBtran* tran, int& count) {
        ArchPipeline pipes(tran);
        const NewPair& p = m_pair;
        pipes.setWhere(p.forms->duplicates, p.srcEnd, p.destEnd, p.srcLike.c_str(), p.destLike.c_str(), p.destEnd,
                       p.srcEnd, p.destLike.c_str(), p.srcLike.c_str());
        int rc = zk::db::DB_OK;
        count = pipes.getRowsInTable(&rc, true);
        if (rc == zk::db::DB_OK) return 0;
        m_hx.log().Debug(kTag, "Error checking for duplicate interface pairs: %s", pipes.getErrorStr(rc));
        return amhx::kStatusFailed;
    }

    int insert(DBtran* tran, ArchPipeline_t& row) {
        row.srcClientId = m_pair.srcClient;
        row.destClientId = m_pair.destClient;
        row.srcGroupId = m_pair.srcGroup;
        row.destGroupId = m_pair.destGroup;
        m_args.srcInterface.copy(row.srcInterface, kInterfaceWidth);
        m_args.destInterface.copy(row.destInterface, kInterfaceWidth);
        row.isActive = m_args.isActive;
        row.flags = computeArchPipeLineFlags(m_args.srcInterface, m_args.destInterface);
        ArchPipeline pipes(tran);
        pipes.setValues(&row);
        const int rc = pipes.rowInsert(true);
        if (rc != zk::db::DB_OK) {
            logWithIds("Error inserting new interface pair for", " ", pipes.getErrorStr(rc));
            return amhx::kStatusFailed;
        }
        row = *pipes.getDataPtr();
        return 0;
    }

    int resetUseCounts(DBtran* tran) {
        ArchPipeline pipes(tran);
        const NewPair& p = m_pair;
        if (p.betweenClients)
            pipes.setWhere(p.forms->resetUseCounts, p.srcEnd, p.destEnd, p.srcEnd, p.destEnd);
        else
            pipes.setWhere(p.forms->resetUseCounts, p.srcEnd, p.destEnd);
        const int rc = pipes.rowUpdate("useCount_h = 0, useCount_l = 0");
        if (rc == zk::db::DB_OK || rc == zk::db::DB_NO_DATA) return 0;
        logWithIds("Error reset useCount for", " : ", pipes.getErrorStr(rc));
        return amhx::kStatusFailed;
    }

    // "<what> clientId1 [..] clientId2 [..] srcGroupId [..] destGroupId [..]<separator><reason>"
    void logWithIds(const char* what, const char* separator, const char* reason) {
        m_hx.log().Debug(kTag, "%s clientId1 [%lu] clientId2 [%lu] srcGroupId [%lu] destGroupId [%lu]%s%s", what,
                         static_cast<unsigned long>(m_args.srcClientId),
                         static_cast<unsigned long>(m_args.destClientId),
                         static_cast<unsigned long>(m_args.srcGroupId), static_cast<unsigned long>(m_args.destGroupId),
                         separator, reason);
    }

    ArchiveManagerHX& m_hx;
    const CreateArchPipelineArgs_t& m_args;
    const NewPair& m_pair;
};

// The pair of the record, or 2 (logged) when an interface text is longer than
// its column or an id does not fit its column: cut, either would name
// another pair.
int readPair(ArchiveManagerHX& hx, const CreateArchPipelineArgs_t& args, NewPair& pair) {
    if (args.srcInterface.size() > kInterfaceWidth || args.destInterface.size() > kInterfaceWidth) {
        hx.log().Debug(kTag, "Error inserting new interface pair: an interface text is longer than %zu characters",
                       kInterfaceWidth);
        return amhx::kStatusFailed;
    }
    const bool srcIsGroup = args.srcGroupId != 0;
    const bool destIsGroup = args.destGroupId != 0;
    const auto ids = amhx::columns32(srcIsGroup ? 0 : args.srcClientId, destIsGroup ? 0 : args.destClientId,
                                     args.srcGroupId, args.destGroupId);
    if (!ids) {
        hx.log().Debug(kTag, "Error inserting new interface pair: an id does not fit its column");
        return amhx::kStatusFailed;
    }
    const auto [srcClient, destClient, srcGroup, destGroup] = *ids;
    pair = NewPair{srcClient,
                   destClient,
                   srcGroup,
                   destGroup,
                   srcIsGroup ? srcGroup : srcClient,
                   destIsGroup ? destGroup : destClient,
                   &kEndForms[(srcIsGroup ? 1 : 0) + (destIsGroup ? 2 : 0)],
                   !srcIsGroup && !destIsGroup,
                   likeItself(args.srcInterface),
                   likeItself(args.destInterface)};
    return 0;
}

}  // namespace

int ArchiveManagerHX::createArchPipeline(CreateArchPipelineArgs_t* args, CreateArchPipelineRet_t*) {
    return amhx::onCallerOrOwnTran(args->tran, log(), kTag, "createArchPipeline", [&](DBtran* tran) {
        dropNoDefaultInterface(args->srcInterface);
        dropNoDefaultInterface(args->destInterface);
        NewPair pair;
        if (int status = readPair(*this, *args, pair); status != 0) return status;
        return PipelineCreation(*this, *args, pair).run(tran);
    });
}
