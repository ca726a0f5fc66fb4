// Deletion of the data interface pair between two ends (each a client or a
// client group) over two named interfaces, in both directions, on the
// caller's transaction or in one of its own. The interface names are bound
// values of the conditions, so no name can widen what is deleted.
#include <array>
#include <string>
#include <vector>

#include "Db/Tbl/archPipeline.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/policydeletion/PairDeletionSteps.h"

namespace {

constexpr const char* kTag = "ArMgrHX::deleteArchPipeLineByInterfaces";
constexpr const char* kGatherFailed = "the work-queue requests of the pairs could not be gathered";

// One direction of a pair: the source end, its interface, the destination
// end, its interface.
struct Direction {
    int srcEnd;
    const std::string& srcInterface;
    int destEnd;
    const std::string& destInterface;
};

// The condition of one kind of direction. Between two clients the ids come
// before the interfaces; the group forms take each end with its interface.
struct Condition {
    const char* text;
    bool idsFirst;
};

// The kinds of ends of a pair: its conditions and its failure lines, which
// take the two ends of the given direction, the code and the text.
struct PairKind {
    Condition condition;
    const char* givenFailed;
    const char* reverseFailed;
};

// Indexed by (source is a group) + 2 * (destination is a group). The reverse
// direction of a pair takes the condition of the kind with its ends swapped.
constexpr std::array<PairKind, 4> kPairKinds = {{
    {{"(srcClientId = %d AND destClientId = %d AND srcInterface = '%s' AND destInterface = '%s' )", true},
     "Error deleting interface pair for clients [%d] [%d] with error [%d]: %s",
     "Error deleting interface pair for clients [%d] [%d]  with error [%d]: %s"},
    {{"(srcGroupId = %d AND srcInterface = '%s' AND destClientId = %d  AND destInterface = '%s' )", false},
     "Error deleting interface pair for clientGroup [%d] and client [%d] with error [%d]: %s",
     "Error deleting interface pair for clientGroup [%d] and client [%d] with error [%d]: %s"},
    {{"(srcClientId = %d AND srcInterface = '%s' AND destGroupId = %d  AND destInterface = '%s' )", false},
     "Error deleting interface pair for client [%d] and clientGroup [%d] with error [%d]: %s",
     "Error deleting interface pair for client [%d] and clientGroup [%d] with error [%d]: %s"},
    {{"(srcGroupId = %d AND srcInterface = '%s' AND destGroupId = %d  AND destInterface = '%s' )", false},
     "Error deleting interface pair for clientGroup [%d] and clientGroup [%d] with error [%d]: %s",
     "Error deleting interface pair for clientGroup [%d] and clientGroup [%d] with error [%d]: %s"},
}};

size_t kindIndex(bool srcIsGroup, bool destIsGroup) { return (srcIsGroup ? 1 : 0) + (destIsGroup ? 2 : 0); }

void setCondition(ArchPipeline& pipes, const Condition& condition, const Direction& d) {
    if (condition.idsFirst)
        pipes.setWhere(condition.text, d.srcEnd, d.destEnd, d.srcInterface.c_str(), d.destInterface.c_str());
    else
        pipes.setWhere(condition.text, d.srcEnd, d.srcInterface.c_str(), d.destEnd, d.destInterface.c_str());
}

class PairDeletion {
public:
    PairDeletion(EvDebug& log, DBtran* tran) : m_log(log), m_tran(tran) {}

    // Gathers the requests of the direction's rows and deletes them: 0, or 2
    // after logging failed with the given direction's ends.
    int deleteDirection(const Condition& condition, const Direction& direction, const char* failed,
                        const Direction& given) {
        ArchPipeline pipes(m_tran);
        setCondition(pipes, condition, direction);
        if (amhx::policydeletion::fillWildCardDIPsDeleteParams(m_params, pipes) != 0) {
            m_log.Debug(kTag, failed, given.srcEnd, given.destEnd, amhx::kStatusFailed, kGatherFailed);
            return amhx::kStatusFailed;
        }
        if (int rc = amhx::policydeletion::deleteMatchingPairs(pipes); rc != zk::db::DB_OK) {
            m_log.Debug(kTag, failed, given.srcEnd, given.destEnd, rc, pipes.getErrorStr(rc));
            return amhx::kStatusFailed;
        }
        return 0;
    }

    int submit() { return amhx::policydeletion::submitDIPDeleteRequests(m_log, kTag, m_params, m_tran); }

private:
    EvDebug& m_log;
    DBtran* m_tran;
    std::vector<std::string> m_params;  // of both directions, the given one's first
};

}  // namespace

int ArchiveManagerHX::deleteArchPipeLineByInterfaces(int srcClientId, int destClientId,
                                                     const std::string& srcInterface,
                                                     const std::string& destInterface, int srcGroupId,
                                                     int destGroupId, DBtran* callerTran) {
    amhx::CallerOrOwnTran tran(callerTran);
    if (int rc = tran.start(); rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error starting transaction with error [%d]: %s", rc, tran.errorText(rc));
        return amhx::kStatusFailed;
    }
    const bool srcIsGroup = srcGroupId != 0;
    const bool destIsGroup = destGroupId != 0;
    const PairKind& kind = kPairKinds[kindIndex(srcIsGroup, destIsGroup)];
    const Direction given{srcIsGroup ? srcGroupId : srcClientId, srcInterface,
                          destIsGroup ? destGroupId : destClientId, destInterface};
    const Direction reverse{given.destEnd, destInterface, given.srcEnd, srcInterface};
    PairDeletion deletion(log(), tran.get());
    if (deletion.deleteDirection(kind.condition, given, kind.givenFailed, given) != 0) return amhx::kStatusFailed;
    if (deletion.deleteDirection(kPairKinds[kindIndex(destIsGroup, srcIsGroup)].condition, reverse,
                                 kind.reverseFailed, given) != 0)
        return amhx::kStatusFailed;
    if (deletion.submit() != 0) return amhx::kStatusFailed;
    if (int rc = tran.commit(); rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error committing transaction with error [%d]: %s", rc, tran.errorText(rc));
        return amhx::kStatusFailed;
    }
    return 0;
}
