// The configured DataPipe interface pairs between two parties, of an
// application towards the media agent of one of its copies, and of every pair
// that touches a client. The lists are appended to.
#include "Db/Tbl/archPipeline.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/base/LocalDeployment.h"
#include "platform/clients/ApplicationId.h"
#include "platform/db/DBResult.h"
#include "service/mediaagents/MediaAgentMsgs.h"

using amhx::idValue;
using amhx::readOutsideTran;

namespace {

// The end of reading a where text: the last status (100 when all rows were
// read) and how many rows came before it. A failure before the first row is
// one of opening the cursor.
struct ReadEnd {
    int status;
    int rows;
    // Three rows followed by status 100 make all three tests false, which is the success case.
    // Status 100 with no rows means nothing is configured.
    bool none() const { return status == zk::db::DB_NO_DATA && rows == 0; }
    bool failedAtOpen() const { return status != zk::db::DB_NO_DATA && rows == 0; }
    // Also true for a failure at open, so callers that treat the two differently must test
    // failedAtOpen first.
    bool failed() const { return status != zk::db::DB_NO_DATA; }
};

// Reads until the status is no longer DB_OK and hands each row to add. Rows read before a failure
// have already been added, so a caller's list can be partly filled when an error is returned.
template <class Add>
ReadEnd readPipelines(ArchPipeline& pipes, Add add) {
    // Kept outside the loop because successive fetches share it; setting it anew for each fetch
    // would lose the cursor's progress.
    int state = 0;
    int rows = 0;
    int rc;
    while ((rc = getNextRow(pipes, &state, -1, 0)) == zk::db::DB_OK) {
        add(*pipes.getDataPtr());
        ++rows;
    }
    // Reached after the last row as well as after an error, so no caller has to close the cursor.
    pipes.closeCursor();
    return {rc, rows};
}
}  // namespace

// Works in four steps, each needing the one before to succeed: the application's configuration,
// its client, the media agent for the copy, then the pairs from that client to that agent. The
// first step may already have stored a default configuration, even if a later step fails.
int ArchiveManagerHX::getPipeConfigList(GetPipeConfigListArgs_t* args, GetPipeConfigListRet_t* ret) {
    const unsigned long appNumber = static_cast<unsigned long>(args->appNumber);
    GetArchConfigArgs_t configArgs;
    configArgs.appNumber = args->appNumber;
    configArgs.tran = args->tran;
    GetArchConfigRet_t config;
    if (int rc = getArchConfig(&configArgs, &config)) {
        log().Debug("ArMgrHX::getPipeConfigList",
                    "ArMgrHX::getPipeConfigList(): Failed to get ArchPipeConfig info for app [%lu]", appNumber);
        return rc;
    }
    ApplicationId app(kLocalDeployment, appNumber);
    ZKClient* client = app.getClient();
    unsigned long clientId = 0;
    // A missing client object is given a status of its own, so that both kinds of failure share
    // the branch below.
    const int clientRc = client ? client->getClientId(clientId) : zk::db::DB_NO_DATA;
    if (clientRc != 0) {
        log().Debug("ArchiveManagerHX::getPipeConfigList", "Failed to retrieve APP_Client ID for appId [%lu]: [%d]",
                    appNumber, clientRc);
        return amhx::kStatusNoClient;
    }
    // Only application, copy and transaction are set; job, operation type, backup level and client
    // stay 0.
    GetMediaAgentArgsHX_t maArgs;
    maArgs.appId = args->appNumber;
    maArgs.copy = args->copyId;
    maArgs.tran = args->tran;
    GetMediaAgentRetHX_t mediaAgent;
    if (int rc = getMediaAgent(&maArgs, &mediaAgent)) {
        log().Debug("ArMgrHX::getPipeConfigList", "Error retrieving Media Agent name in ArMgrHX::getPipeConfigList()");
        return rc;
    }
    ArchPipeline pipes(args->tran);
    readOutsideTran(pipes, args->tran);
    // Only one direction is asked for. With client 12 and media agent 40 a row 12 to 40 is listed
    // and a row 40 to 12 is not, so the interfaces need no swapping as in getArchPipeLineList.
    pipes.setWhere("srcClientId = %lld and destClientId = %lld", idValue(clientId), idValue(mediaAgent.mediaAgentId));
    const ReadEnd end = readPipelines(pipes, [&](const ArchPipeline_t& row) {
        PipeListEl_t el;
        el.id = row.id;
        el.srcInterface = row.srcInterface;
        el.destInterface = row.destInterface;
        ret->pipes.push_back(std::move(el));
    });
    if (end.none()) {
        log().Debug("ArMgrHX::getPipeConfigList", "No pipelines configured for appNum [%lu], copy [%lu]", appNumber,
                    static_cast<unsigned long>(args->copyId));
        return amhx::kStatusNoPairs;
    }
    if (end.failedAtOpen()) {
        log().Debug("ArMgrHX::getPipeConfigList", "Error opening cursor in ArMgrHX::getPipeConfigList(): %s",
                    pipes.getErrorStr(end.status));
        return amhx::kStatusFailed;
    }
    // Set before the test for a failed fetch, so after an error in mid-read ret holds the rows
    // read so far and this value, though kStatusFailed is returned.
    ret->compressWhere = config.compressWhere;
    if (end.failed()) {
        log().Debug("ArMgrHX::getPipeConfigList",
                    "Error fetching cursor for DataPipe interface pairs in ArMgrHX::getPipeConfigList(): %s",
                    pipes.getErrorStr(end.status));
        return amhx::kStatusFailed;
    }
    return 0;
}

namespace {
// The where text of the pairs between two clients or client groups, in the
// order first party, second party, second, first.
void wherePairsBetween(ArchPipeline& pipes, const GetArchPipeLineListArgs_t& a) {
    // A nonzero group id stands in for the client on its side, which gives four cases, and each
    // matches both directions. Clients 5 and 9 without groups find rows 5 to 9 and 9 to 5; source
    // group 3 with client 9 finds group 3 to client 9 and client 9 to group 3. The argument order
    // has to follow the placeholders, mirrored in the second half.
    const unsigned long c1 = a.clientId1, c2 = a.clientId2, sg = a.srcGroupId, dg = a.destGroupId;
    if (sg == 0 && dg == 0)
        pipes.setWhere("(srcClientId = %lu AND destClientId = %lu) OR (srcClientId = %lu AND destClientId = %lu)", c1,
                       c2, c2, c1);
    else if (dg == 0)
        pipes.setWhere("(srcGroupId = %lu AND destClientId = %lu) OR (srcClientId = %lu AND destGroupId = %lu)", sg, c2,
                       c2, sg);
    else if (sg == 0)
        pipes.setWhere("(srcClientId = %lu AND destGroupId = %lu) OR (srcGroupId = %lu AND destClientId = %lu)", c1, dg,
                       dg, c1);
    else
        pipes.setWhere("(srcGroupId = %lu AND destGroupId = %lu) OR (srcGroupId = %lu AND destGroupId = %lu)", sg, dg,
                       dg, sg);
}

// Whether a row already runs from the asked source to the asked destination.
bool storedAsAsked(const ArchPipeline_t& row, const GetArchPipeLineListArgs_t& a) {
    // One column is enough, since the where text lets through just the two directions. The group
    // tests come first because a group replaces the client id. Asked for 5 to 9, a row 9 to 5 has
    // source 5 nowhere in srcClientId, so the answer is false and the caller swaps the interfaces.
    // If both sides are the same party, the row counts as stored as asked.
    if (a.srcGroupId != 0) return static_cast<uint64_t>(row.srcGroupId) == a.srcGroupId;
    if (a.destGroupId != 0) return static_cast<uint64_t>(row.destGroupId) == a.destGroupId;
    return static_cast<uint64_t>(row.srcClientId) == a.clientId1;
}
}  // namespace

// Lists the pairs between two parties in either stored direction, each turned so that srcInterface
// belongs to the asked source. Having no pairs is reported as kStatusNoPairs and not as an empty
// success.
int ArchiveManagerHX::getArchPipeLineList(GetArchPipeLineListArgs_t* args, GetArchPipeLineListRet_t* ret) {
    ArchPipeline pipes(args->tran);
    readOutsideTran(pipes, args->tran);
    wherePairsBetween(pipes, *args);
    const ReadEnd end = readPipelines(pipes, [&](const ArchPipeline_t& row) {
        const bool asAsked = storedAsAsked(row, *args);
        ArchPipelineListEl_t el;
        el.id = row.id;
        el.srcInterface = asAsked ? row.srcInterface : row.destInterface;
        el.destInterface = asAsked ? row.destInterface : row.srcInterface;
        // Inactive pairs are listed too, since the where text does not filter on this column;
        // callers have to look at it.
        el.isActive = row.isActive;
        ret->pipelines.push_back(std::move(el));
    });
    if (end.none()) {
        log().Debug("ArMgrHX::getArchPipeLineList",
                    "No pipelines configured for clientId1 [%lu], clientId2 [%lu] srcGroupId [%lu] destGroupId [%lu]",
                    static_cast<unsigned long>(args->clientId1), static_cast<unsigned long>(args->clientId2),
                    static_cast<unsigned long>(args->srcGroupId), static_cast<unsigned long>(args->destGroupId));
        return amhx::kStatusNoPairs;
    }
    if (end.failedAtOpen()) {
        log().Debug("ArMgrHX::getArchPipeLineList", "Error opening cursor in ArMgrHX::getArchPipeLineList(): %s",
                    pipes.getErrorStr(end.status));
        return amhx::kStatusFailed;
    }
    if (end.failed()) {
        log().Debug("ArMgrHX::getArchPipeLineList",
                    "Error fetching cursor for DataPipe interface pairs in ArMgrHX::getArchPipeLineList(): %s",
                    pipes.getErrorStr(end.status));
        // A failure after some rows returns the database status itself, while one at open returns
        // kStatusFailed. The rows already appended stay in the list.
        return end.status;
    }
    return 0;
}

// Lists pairs that name the client on either side, directly or through a client group it belongs
// to. A clientId of 0 sets no where text, so all pairs are read.
int ArchiveManagerHX::getArchPipeLineListForClient(unsigned long clientId, GetArchPipeLineListForClientRet_t* ret,
                                                   DBtran* tran) {
    ArchPipeline pipes(tran);
    readOutsideTran(pipes, tran);
    if (clientId != 0) {
        const long long id = idValue(clientId);
        // The same id fills four placeholders: source, destination, and the group membership on
        // each side. As the conditions are joined by OR over one table, a pair that matches in
        // several ways is still listed once.
        pipes.setWhere(
            "(srcClientId = %lld OR destClientId = %lld OR srcGroupId IN (SELECT APP_ClientGroupAssoc.clientGroupId "
            "FROM APP_ClientGroupAssoc WHERE clientId = %lld) OR destGroupId IN (SELECT "
            "APP_ClientGroupAssoc.clientGroupId FROM APP_ClientGroupAssoc WHERE clientId = %lld))",
            id, id, id, id);
    }
    // No direction was asked for, so rows are kept as stored, with the client and group ids of
    // both sides for the caller to tell which end is which.
    const ReadEnd end = readPipelines(pipes, [&](const ArchPipeline_t& row) {
        ArchPipelineListAll_t el;
        el.id = row.id;
        el.srcClientId = row.srcClientId;
        el.destClientId = row.destClientId;
        el.srcInterface = row.srcInterface;
        el.destInterface = row.destInterface;
        el.srcGroupId = row.srcGroupId;
        el.destGroupId = row.destGroupId;
        el.isActive = row.isActive;
        ret->pipelines.push_back(std::move(el));
    });
    if (end.none()) {
        log().Debug("ArMgrHX::getArchPipeLineListForClient", "No pipelines configured for clientId [%lu]", clientId);
        return amhx::kStatusNoPairs;
    }
    if (end.failedAtOpen()) {
        log().Debug("ArMgrHX::getArchPipeLineListForClient",
                    "Error opening cursor in ArMgrHX::getArchPipeLineListForClient(): %s",
                    pipes.getErrorStr(end.status));
        return amhx::kStatusFailed;
    }
    if (end.failed()) {
        log().Debug("ArMgrHX::getArchPipeLineListForClient",
                    "Error fetching cursor for DataPipe interface pairs in ArMgrHX::getArchPipeLineListForClient(): %s",
                    pipes.getErrorStr(end.status));
        return end.status;
    }
    return 0;
}
