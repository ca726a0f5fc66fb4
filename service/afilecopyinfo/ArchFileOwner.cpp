// The client and subclient that own an archive file, with the client's name.
#include <string>

#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/clients/ZKClient.h"
#include "platform/log/EvDebug.h"
#include "service/afilecopyinfo/CopyInfoMsgs.h"

// Resolves an archive file to its client and subclient ids, then the client id to a name, and
// replies with all three. Either step failing sends a failure status and ends the request, so no
// ids go out without the name.
int ArchiveManagerHX::archFileToClientId(ZKA_AfileToClientIdReq_t* req) {
    ZKA_AfileToClientIdResp_t reply;
    reply.clientName = "";
    const auto ids = amhx::columns32(req->quadrelId, req->archFileId);
    AMEncryption encryption(1, &log());
    int clientId = 0;
    int subclientId = 0;
    // The test of ids comes first, so the optional is dereferenced only when both values fit their
    // columns.
    if (!ids || encryption.archFileToSubclientId((*ids)[0], (*ids)[1], clientId, subclientId) != 0) {
        reply.status = amhx::kStatusFailed;
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    std::string name;
    if (ZKClient(static_cast<unsigned long>(clientId)).getName(name) != 0) {
        EvDebug lookUpLog;
        lookUpLog.debug("Failed to translate client Id %d to client name.", clientId);
        reply.status = amhx::kStatusFailed;
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    // The reply borrows the string's buffer, so name must stay alive and unchanged until the send
    // has returned.
    reply.clientName = name.c_str();
    reply.clientId = static_cast<uint64_t>(static_cast<int64_t>(clientId));
    reply.subclientId = static_cast<uint64_t>(static_cast<int64_t>(subclientId));
    sendRequestReply(&reply, sizeof(reply));
    return 0;
}
