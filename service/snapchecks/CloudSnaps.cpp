// The snapshots of cloud databases (request 0x0D0001FB).
#include <string>
#include <vector>

#include "Db/Proc/archViewCloudSnaps.h"
#include "catalog/access/Bits32.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/ArchGetCloudSnapsRespUnit.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/msg/RDSAttributesMsg.h"
#include "service/snapchecks/CloudSnapsMsgs.h"

namespace {
// Answers a cloud snapshot request by running one catalogue procedure and sending one reply that
// holds a status and a list. Each row is copied into a unit that owns its texts, and the row's
// attribute text is parsed into the same unit. Once the rows are read, the units are turned into
// reply entries that only point into them. The list is all or nothing: an unreadable attribute
// text or a failed fetch sends a status and no entries.
constexpr const char* kTag = "ArchiveManagerHX::getArchCloudSnaps";
constexpr int kStatusNotReadable = 189;

// The two attributes of the stored record, or false when the text is not one.
bool readAttributes(const char* text, ArchGetCloudSnapsRespUnit_t& unit) {
    App::RDSAttributes attributes;
    if (VLMessageBase::Initialize() != 0 || attributes.unserialize(text ? text : "") != 0) return false;
    using A = App::RDSAttributes;
    // An attribute that getstring does not find is no failure: the null leaves the unit's field as
    // it was, and the row still counts as read.
    if (const std::string* s = attributes.getstring(A::kAttribute1.index, A::kAttribute1.tag, A::kMessageCheck,
                                                    A::kAttribute1.check))
        unit.firstAttribute = *s;
    if (const std::string* s = attributes.getstring(A::kAttribute2.index, A::kAttribute2.tag, A::kMessageCheck,
                                                    A::kAttribute2.check))
        unit.secondAttribute = *s;
    return true;
}

// Leaves the two attributes unset, since readAttributes fills them from the row's text afterwards.
ArchGetCloudSnapsRespUnit_t unitOf(const ArchViewCloudSnaps_t& row) {
    ArchGetCloudSnapsRespUnit_t unit;
    unit.snapshotName = row.o_snapShotName;
    unit.dbName = row.o_dbName;
    unit.dbType = row.o_dbType;
    unit.regionName = row.o_regionName;
    unit.createTime = row.o_createTime;
    unit.archFileId = row.o_archFileId;
    unit.quadrelId = row.o_quadrelId;
    unit.copyId = row.o_copyId;
    unit.status = row.o_status;
    return unit;
}

// The entry borrows the unit's texts, so the unit must outlive it and must not be moved or changed
// while the entry is in use.
ZKA_ArchViewCloudSnapsRespUnit_t entryOf(const ArchGetCloudSnapsRespUnit_t& u) {
    return {u.snapshotName.c_str(),
            u.dbName.c_str(),
            u.dbType.c_str(),
            u.regionName.c_str(),
            u.createTime,
            0,
            static_cast<uint32_t>(u.archFileId),
            static_cast<uint32_t>(u.quadrelId),
            static_cast<uint32_t>(u.copyId),
            static_cast<uint32_t>(u.status),
            u.firstAttribute.c_str(),
            u.secondAttribute.c_str()};
}
}  // namespace

int ArchiveManagerHX::getArchCloudSnaps(ZKA_ArchViewCloudSnapsReq_t* req) {
    ArchViewCloudSnaps snaps(nullptr);
    // Ids that do not fit their columns name no snapshot: an empty list, as for
    // a subclient without any. The texts are bound as values, whatever they hold.
    const auto ids = amhx::columns32(req->appId, req->clientId, req->copyId, req->quadrelId);
    if (ids) {
        // The order is that of the columns32 call above, application before client, which is the
        // reverse of the request record.
        const auto [appId, clientId, copyId, quadrelId] = *ids;
        // Unlike the ids, the times are not refused when too wide but cut to their low 32 bits:
        // 0x100000005 is bound as 5.
        snaps.setValues(appId, clientId, copyId, amhx::bits32(req->status), amhx::bits32(req->fromTime),
                        amhx::bits32(req->toTime), quadrelId, req->dbName ? req->dbName : "",
                        req->regionName ? req->regionName : "");
    }
    std::vector<ArchGetCloudSnapsRespUnit_t> units;
    int64_t status = amhx::kStatusSuccess;
    int state = 0;
    // Starting at the normal end of a list lets a request whose ids did not fit skip the loop and
    // still pass the check after it, giving success with count 0.
    int rc = zk::db::DB_NO_DATA;
    while (ids && (rc = getNextRow(snaps, &state, -1, 0)) == zk::db::DB_OK) {
        const ArchViewCloudSnaps_t& row = *snaps.getDataPtr();
        ArchGetCloudSnapsRespUnit_t unit = unitOf(row);
        const bool read = readAttributes(row.o_rdsAttributes, unit);
        setErrorCode(read ? 0 : 1);
        if (!read) {
            log().Error("getArchCloudSnaps", "Failed unserialize rdsAttributes [%s]",
                        row.o_rdsAttributes ? row.o_rdsAttributes : "");
            setErrorCode(kStatusNotReadable);
            status = kStatusNotReadable;
            // Rows may still be waiting here, so the cursor is closed before the loop is left
            // early.
            snaps.closeCursor();
            break;
        }
        units.push_back(std::move(unit));
    }
    // A failed fetch is no end of the list: the rows before it are not sent.
    if (status == amhx::kStatusSuccess && rc != zk::db::DB_NO_DATA) {
        log().Debug(kTag, "Error retrieving cloud snapshots. Error [%d:%s]", rc, snaps.getErrorStr(rc));
        status = amhx::kStatusFailed;
    }
    std::vector<ZKA_ArchViewCloudSnapsRespUnit_t> entries;
    // Entries are built only now that units has stopped growing: a push_back can move the units,
    // and a short string kept inside its object would then leave its pointer dangling.
    if (status == amhx::kStatusSuccess)
        for (const ArchGetCloudSnapsRespUnit_t& unit : units) entries.push_back(entryOf(unit));
    ZKA_ArchViewCloudSnapsResp_t reply;
    reply.count = static_cast<uint32_t>(entries.size());
    reply.entries = entries.empty() ? nullptr : entries.data();
    reply.status = status;
    const int sent = sendRequestReply(&reply, sizeof(reply));
    if (sent != 1) log().Debug(kTag, "Error sending response ZKA_GET_CLOUD_SNAPS_RESP - error [%d]", sent);
    // The caller gets the result of the send, not the status: a reply carrying status 189 still
    // returns 1 when it was sent.
    return sent;
}
