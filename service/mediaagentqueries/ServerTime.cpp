// The central server's clock, for media agents that line their own times up
// with it.
#include "frame/ArchiveManagerHX.h"
#include "platform/seams/Seams.h"
#include "service/mediaagentqueries/JobQueriesMsgs.h"

int ArchiveManagerHX::getHubrixTime() {
    ZKA_GetHubrixTimeResp_t reply;
    reply.currentTime = zk::seams::nowSeconds();
    return sendRequestReply(&reply, sizeof(reply)) == 1 ? 0 : -1;
}
