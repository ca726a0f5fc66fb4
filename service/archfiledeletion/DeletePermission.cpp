/*
 * Decides whether the user named by a login token may delete the listed archive files. The token
 * is deciphered and its login looked up, the database is asked whether that user may delete data
 * on the request's client and instance, and each file is then matched against the same client and
 * instance. The permission check needs the user id, so the lookup comes first, and the first
 * status other than 0 ends the work. The match is needed because the permission covers the ids the
 * request states, which say nothing about whose files it lists.
 */
#include "service/archfiledeletion/DeletePermission.h"

#include <optional>
#include <string>

#include "Db/Cursor/UMUserIdByLogin.h"
#include "Db/Cursor/archFileOwner.h"
#include "Db/Proc/sec_checkPermissionOnEntity.h"
#include "catalog/access/CatalogReads.h"
#include "frame/records/Status.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/db/DBResult.h"
#include "platform/msg/VLMessageBase.h"

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace amhx::archfiledeletion {
namespace {
constexpr const char* kTag = "deleteAfilesByCrossCheck";
// Logged in place of the token and its clear text, so that neither ends up in the log.
constexpr const char* kWithheld = "<withheld>";

constexpr int kStatusNotDecipherable = 628;
constexpr int kStatusUnreadableToken = 520;
constexpr int kStatusRefused = 364;

// The deciphered token may be at most this long.
constexpr size_t kTokenBufferBytes = 25600;

// The login-token record: a list of entries, each with the user's login.
constexpr VLMessageBase::FieldId kTokenRecordType{4, 6};
constexpr VLMessageBase::FieldId kEntryList{1, 1};
constexpr VLMessageBase::FieldId kEntryLogin{2, 5};

constexpr const char* kDeleteDataPermission = "219";
constexpr int kClientEntity = 3;
constexpr int kEntityType4 = 4;
constexpr int kInstanceEntity = 5;

// The login is filled before the user id is looked up, and userId stays 0 until that lookup
// succeeds.
struct Caller {
    std::string login;
    int userId = 0;
};

// The login of the token's first entry, or nothing.
std::optional<std::string> loginOf(const std::string& clearToken) {
    VLMessageBase record(kTokenRecordType.first, kTokenRecordType.second);
    // Text that does not parse, a missing or empty list and a first entry without a login all give
    // nothing, and callerOf answers them alike with 520. Entries after the first are not read.
    if (record.unserializeXml(clearToken) != 0) return std::nullopt;
    const auto* entries = record.list(kEntryList);
    if (!entries || entries->empty()) return std::nullopt;
    const std::string* login = entries->front()->text(kEntryLogin);
    if (!login) return std::nullopt;
    return *login;
}

// The caller named by the token: 0 with caller filled, else the status.
int callerOf(EvDebug& log, const char* token, Caller& caller) {
    std::string clear;
    // The limit applies to the clear text, after deciphering: 25600 bytes pass, while 25601 get
    // the same status as a token that cannot be deciphered.
    if (ZKPassword::decrypt(token, clear) != ZKPassword::kOk || clear.size() > kTokenBufferBytes) {
        log.Error(kTag, "Failed to decrypt the token string [%s]", kWithheld);
        return kStatusNotDecipherable;
    }
    const auto login = loginOf(clear);
    if (!login) {
        log.Error(kTag, "Failed to unserialize the Token file Blob[%s], retCode[%d].", kWithheld, -1);
        log.Error(kTag, "Deleted the Token file.Relogin Required.");
        return kStatusUnreadableToken;
    }
    caller.login = *login;
    UMUserIdByLogin user(nullptr);
    user.setIsolationType(kIsolationNoTran);
    user.setValues(caller.login.c_str());
    int state = 0;
    const int rc = getNextRow(user, &state, -1, 0);
    // A login without a row ends here as well, so an unknown user and a database error both give
    // kStatusFailed.
    if (rc != DB_OK) {
        log.Error(kTag, "Failed to get user id from name %s. Error[%d, %s]", caller.login.c_str(), rc,
                  user.getErrorStr(rc));
        return kStatusFailed;
    }
    caller.userId = user.getDataPtr()->id;
    return 0;
}

// 0 when the caller holds the delete-data permission on the client and
// instance, else the status.
int checkPermission(EvDebug& log, const ZKA_DeleteArchiveFilesForOracleReq_t& req, const Caller& caller) {
    const auto ids = columns32(req.clientId, req.entityType4Id, req.instanceId);
    // Starting from 0 means that ids which do not fit their columns skip the procedure and end as
    // a refusal, instead of asking about the entity of an id's low half.
    int allowed = 0;
    if (ids) {
        const auto [clientId, entity4Id, instanceId] = *ids;
        Sec_checkPermissionOnEntity proc(nullptr);
        // The entities go in as pairs of kind and id: 3 with the client, 4 with entity4Id and 5
        // with the instance. All are plain integers, so a swapped pair would still compile but ask
        // about the wrong entity.
        proc.setValues(caller.userId, kDeleteDataPermission, 0, kClientEntity, clientId, kEntityType4, entity4Id,
                       kInstanceEntity, instanceId, 0, 0, 0, 0, 1, 0, 0, 0);
        int state = 0;
        const int rc = getNextRow(proc, &state, -1, 0);
        // A check that could not be run is told apart from a refusal, but its status is not 0
        // either, so the deletion does not go ahead.
        if (rc != DB_OK) {
            log.Error(kTag, "Error %d returned when executing sp Sec_checkPermissionOnEntity", rc);
            return kStatusFailed;
        }
        allowed = proc.getDataPtr()->isAllowedR;
    }
    if (allowed == 0) {
        log.Error(kTag, "User [%d, %s] does not have delete data permission on instance[%d] and client[%d]",
                  caller.userId, caller.login.c_str(), static_cast<int>(req.instanceId), static_cast<int>(req.clientId));
        return kStatusRefused;
    }
    return 0;
}

// 0 when every archive file was written for the request's client and
// instance, else the status.
int checkOwnership(EvDebug& log, const ZKA_DeleteArchiveFilesForOracleReq_t& req, const std::vector<ArchFileKey_t>& keys) {
    // The first file that does not match refuses the whole list. As the deletion waits for this
    // result, the files already matched are not deleted either. An empty list gives 0.
    for (const ArchFileKey_t& key : keys) {
        ArchFileOwner owner(nullptr);
        owner.setIsolationType(kIsolationNoTran);
        owner.setValues(key.archFileId, key.quadrelId);
        int state = 0;
        const int rc = getNextRow(owner, &state, -1, 0);
        // DB_NO_DATA is let through here on purpose of the test below, where a file without an
        // owner row counts as not theirs and is refused with 364.
        if (rc != DB_OK && rc != DB_NO_DATA) {
            log.Error(kTag, "Failed to read the owner of archive file [%d] quadrel [%d]. Error[%d, %s]", key.archFileId,
                      key.quadrelId, rc, owner.getErrorStr(rc));
            return kStatusFailed;
        }
        // rc is tested first, so the row is read only when there is one. The request's ids are
        // compared at 64 bits, so a wide id cannot match by its low half.
        const bool theirs = rc == DB_OK && owner.getDataPtr()->clientId == static_cast<int64_t>(req.clientId) &&
                            owner.getDataPtr()->instance == static_cast<int64_t>(req.instanceId);
        if (!theirs) {
            log.Error(kTag, "Archive file [%d] quadrel [%d] is not of client [%llu] and instance [%llu]",
                      key.archFileId, key.quadrelId, static_cast<unsigned long long>(req.clientId),
                      static_cast<unsigned long long>(req.instanceId));
            return kStatusRefused;
        }
    }
    return 0;
}
}  // namespace

// Each step logs its own reason before it returns a status, so the caller only has to pass the
// status on.
int checkDeletePermission(EvDebug& eventLog, const ZKA_DeleteArchiveFilesForOracleReq_t& req,
                          const std::vector<ArchFileKey_t>& keys) {
    Caller caller;
    if (int status = callerOf(eventLog, req.token, caller)) return status;
    if (int status = checkPermission(eventLog, req, caller)) return status;
    return checkOwnership(eventLog, req, keys);
}

}  // namespace amhx::archfiledeletion
