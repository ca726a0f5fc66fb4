// The log archive files of MySQL subclients up to a time, for a peer.
#include <new>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListQueryArgs.h"
#include "frame/records/Status.h"
#include "service/listmessages/ListMsgs.h"

namespace {

constexpr uint64_t kIncludeAged = 0x2;

GetMySQLLogArchFileListByTimeArgsHX_t argumentsOf(const ZKA_GetMySQLLogArchFileListByTimeReq_t& req) {
    GetMySQLLogArchFileListByTimeArgsHX_t args;
    args.jobId = req.jobId;
    // The ids are copied in the order given, duplicates included; a count of 0 leaves the list
    // empty.
    for (uint32_t i = 0; i < req.subclientCount; ++i) args.appIds.push_back(req.subclientIds[i]);
    args.beforeTime = req.beforeTime;
    args.includeAged = (req.flags & kIncludeAged) != 0 ? 1 : 0;
    return args;
}

MySQLLogArchFileListByTimeItem_t entryOf(const GetMySQLLogArchFileListByTimeRetItem_t& item, char* name) {
    MySQLLogArchFileListByTimeItem_t entry;
    entry.archFileId = item.archFileId;
    entry.name = name;
    entry.quadrelId = item.quadrelId;
    entry.jobId = item.jobId;
    entry.appId = item.appId;
    entry.createTime = item.createTime;
    entry.archGroupId = item.archGroupId;
    entry.fileType = item.fileType;
    entry.backupLevel = item.backupLevel;
    return entry;
}

}  // namespace

int ArchiveManagerHX::getMySQLLogArchFileListByTime(ZKA_GetMySQLLogArchFileListByTimeReq_t* req) {
    ZKA_GetMySQLLogArchFileListByTimeResp_t reply;
    // Set first so that a reply for a failed query also carries an empty string and not null.
    reply.text = "";
    GetMySQLLogArchFileListByTimeArgsHX_t args = argumentsOf(*req);
    GetMySQLLogArchFileListByTimeRetHX_t found;
    std::vector<std::string> names;
    std::vector<MySQLLogArchFileListByTimeItem_t> entries;
    if (const int rc = getMySQLLogArchFileListByTime(&args, &found); rc != 0) {
        // The query's code goes to the peer as it is, without being mapped to one of the general
        // statuses.
        reply.status = rc;
    } else {
        // This reserve is needed for correctness, not just speed. The loop takes a pointer into
        // each string while names is still growing, and a short string keeps its characters inside
        // the string object, so a reallocation would leave earlier entries pointing at freed
        // memory.
        names.reserve(found.items.size());
        entries.reserve(found.items.size());
        for (const auto& item : found.items) entries.push_back(entryOf(item, names.emplace_back(item.name).data()));
        reply.count = static_cast<uint32_t>(entries.size());
        reply.entries = entries.empty() ? nullptr : entries.data();
    }
    const int sent = sendRequestReply(&reply, sizeof(reply));
    if (sent != 1)
        events().Debug("AMHX::getMySQLLogArchFileListByTime",
                            "Error sending response ZKA_GET_MYSQL_LOGARCHFILE_LIST_BY_TIME_RESP - error [%d]", sent);
    // The return value tells how the send went, with 1 for success; the query's result is found
    // only in the reply.
    return sent;
}
