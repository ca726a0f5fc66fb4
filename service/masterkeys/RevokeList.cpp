/*
 * Copies a RevokeEntry into one row of the revoke table and inserts it on the transaction given,
 * handing the insert's result back unchanged.
 */
#include "service/masterkeys/RevokeList.h"

#include "Db/Tbl/ArchMasterKeyToRevoke.h"
#include "catalog/access/ColumnText.h"
#include "platform/seams/Seams.h"

namespace amhx::masterkeys {

int addToRevokeList(const RevokeEntry& entry, DBtran* tran) {
    ArchMasterKeyToRevoke_t row;
    row.EntityId = entry.entityId;
    row.EntityType = entry.entityType;
    amhx::copyText(row.OldMasterKeyId, entry.oldMasterKeyId);
    row.OldKeyProviderId = entry.oldKeyProviderId;
    amhx::copyText(row.NewMasterKeyId, entry.newMasterKeyId);
    row.NewKeyProviderId = entry.newKeyProviderId;
    // The waiting time counts from this moment, not from the commit of tran.
    row.RevokeTime = zk::seams::nowSeconds();
    ArchMasterKeyToRevoke table(tran);
    table.setValues(&row);
    return table.rowInsert(true);
}

}  // namespace amhx::masterkeys
