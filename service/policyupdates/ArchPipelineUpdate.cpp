// Update of the data interface pair between two clients: its interfaces and
// active flag, or a new pair when the clients have none. A pair is the same
// in both directions, so a pair stored the other way round is found too, and
// each client keeps its own interface in the column of its end. The work
// queue hears of the change on the same transaction, so that the firewall
// entries of the pair follow.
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

namespace {

constexpr const char* kTag = "ArMgrHX::updateArchPipeLine";
constexpr size_t kInterfaceWidth = sizeof(ArchPipeline_t::srcInterface) - 1;

// The call's two ends as the 32-bit columns hold them, with the interface of
// each cut to its column.
struct PairEnds {
    int srcClient, destClient;
    std::string srcInterface, destInterface;
    int isActive;
};

class PipelineUpdate {
public:
    PipelineUpdate(ArchiveManagerHX& hx, const CreateArchPipelineArgs_t& args, const PairEnds& ends)
        : m_hx(hx), m_args(args), m_ends(ends) {}

    int run(DBtran* tran) {
        ArchPipeline_t old;
        if (int status = readOld(tran, old); status != 0) return status;
        int rc = zk::db::DB_NO_DATA;
        if (int status = updateBothDirections(tran, rc); status != 0) return status;
        if (rc == zk::db::DB_NO_DATA) return insert(tran);
        ArchPipeline_t current = old;
        setInterfaces(current);
        if (ArchiveManagerHX::SubmitWorkQueueRequestForDIP(&current, &old, App::WILDCARD_DIP_PAIR_CHANGED, tran) != 0)
            return fail("Error updating archPipelineFirewall entries for", "the work queue did not take the token");
        return 0;
    }

private:
    // The first pair between the clients, or an empty row when there is none.
    // A failed read stops the update: going on would announce a change from
    // a pair that was never read.
    int readOld(DBtran* tran, ArchPipeline_t& old) {
        ArchPipeline pipes(tran);
        pipes.setWhere("(srcClientId = %d AND destClientId = %d) OR (srcClientId = %d AND destClientId = %d)",
                       m_ends.srcClient, m_ends.destClient, m_ends.destClient, m_ends.srcClient);
        int state = 0;
        const int rc = getNextRow(pipes, &state, -1, 0);
        if (rc == zk::db::DB_OK) old = *pipes.getDataPtr();
        if (rc == zk::db::DB_OK || rc == zk::db::DB_NO_DATA) return 0;
        return fail("Error retrieving old values for archPipeline entry for", pipes.getErrorStr(rc));
    }

    // Writes the rows stored in the call's direction, then those stored the
    // other way round (unless both ends are one client) with the interfaces
    // swapped. rc: 0 when a row changed, else 100.
    int updateBothDirections(DBtran* tran, int& rc) {
        const PairEnds& e = m_ends;
        if (int status = updateDirection(tran, e.srcClient, e.destClient, e.srcInterface, e.destInterface, rc);
            status != 0 || e.srcClient == e.destClient)
            return status;
        int reverseRc = zk::db::DB_NO_DATA;
        if (int status = updateDirection(tran, e.destClient, e.srcClient, e.destInterface, e.srcInterface, reverseRc);
            status != 0)
            return status;
        if (reverseRc == zk::db::DB_OK) rc = zk::db::DB_OK;
        return 0;
    }

    int updateDirection(DBtran* tran, int srcClient, int destClient, const std::string& srcInterface,
                        const std::string& destInterface, int& rc) {
        ArchPipeline pipes(tran);
        pipes.setWhere("srcClientId = %d AND destClientId = %d", srcClient, destClient);
        rc = pipes.rowUpdate("srcInterface = '%s', destInterface = '%s', isActive = %d", srcInterface.c_str(),
                             destInterface.c_str(), m_ends.isActive);
        if (rc == zk::db::DB_OK || rc == zk::db::DB_NO_DATA) return 0;
        return fail("Error updating archPipeline entry for", pipes.getErrorStr(rc));
    }

    // The call's interfaces and active flag in a row, each interface at the
    // end of its own client.
    void setInterfaces(ArchPipeline_t& row) const {
        const bool reversed = row.srcClientId != m_ends.srcClient;
        const std::string& src = reversed ? m_ends.destInterface : m_ends.srcInterface;
        const std::string& dest = reversed ? m_ends.srcInterface : m_ends.destInterface;
        row.srcInterface[src.copy(row.srcInterface, kInterfaceWidth)] = '\0';
        row.destInterface[dest.copy(row.destInterface, kInterfaceWidth)] = '\0';
        row.isActive = m_ends.isActive;
    }

    int insert(DBtran* tran) {
        ArchPipeline_t row;
        row.srcClientId = m_ends.srcClient;
        row.destClientId = m_ends.destClient;
        setInterfaces(row);
        ArchPipeline pipes(tran);
        pipes.setValues(&row);
        if (int rc = pipes.rowInsert(true); rc != zk::db::DB_OK)
            return fail("Error creating new archPipeline entry for", pipes.getErrorStr(rc));
        row = *pipes.getDataPtr();
        if (ArchiveManagerHX::SubmitWorkQueueRequestForDIP(&row, nullptr, App::WILDCARD_DIP_PAIR_CREATED, tran) != 0)
            return fail("Error creating new archPipelineFirewall entries for", "the work queue did not take the token");
        return 0;
    }

    // "<what> clientId1 [..] clientId2 [..]: <reason>", then 2.
    int fail(const char* what, const char* reason) {
        m_hx.log().Debug(kTag, "%s clientId1 [%lu] clientId2 [%lu]: %s", what,
                         static_cast<unsigned long>(m_args.srcClientId),
                         static_cast<unsigned long>(m_args.destClientId), reason);
        return amhx::kStatusFailed;
    }

    ArchiveManagerHX& m_hx;
    const CreateArchPipelineArgs_t& m_args;
    const PairEnds& m_ends;
};

}  // namespace

// Interfaces are kept to their column's 64 characters on update as on insert.
// A client id that its 32-bit column cannot hold is refused: cut, it would
// name another client's pair.
int ArchiveManagerHX::updateArchPipeLine(CreateArchPipelineArgs_t* args, CreateArchPipelineRet_t*) {
    return amhx::onCallerOrOwnTran(args->tran, log(), kTag, "updateArchPipeLine", [&](DBtran* tran) {
        const auto ids = amhx::columns32(args->srcClientId, args->destClientId);
        if (!ids) {
            log().Debug(kTag, "Error updating archPipeline entry for clientId1 [%lu] clientId2 [%lu]: %s",
                        static_cast<unsigned long>(args->srcClientId),
                        static_cast<unsigned long>(args->destClientId), "a client id does not fit its column");
            return amhx::kStatusFailed;
        }
        const PairEnds ends{(*ids)[0], (*ids)[1], args->srcInterface.substr(0, kInterfaceWidth),
                            args->destInterface.substr(0, kInterfaceWidth), args->isActive};
        return PipelineUpdate(*this, *args, ends).run(tran);
    });
}
