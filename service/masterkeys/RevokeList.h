#pragma once
// The revoke list: one row per master-key rotation naming the replaced and the
// replacing master key, which the revocation pass works off once the rotation
// is old enough, revoking whichever of the two is no longer in use.
#include <string>

class DBtran;

namespace amhx::masterkeys {

struct RevokeEntry {
    int entityId = 0;
    int entityType = 0;
    std::string oldMasterKeyId;
    int oldKeyProviderId = 0;
    std::string newMasterKeyId;
    int newKeyProviderId = 0;
};

// Adds the row, stamped with the current time: 0 or the database code.
// Without a transaction the row is committed at once, before the rotation
// stores its key, so that a rotation whose store fails still has its new
// master key revoked later. The catalogue has one writer at a time: while a
// transaction is open a write outside it would wait for that very
// transaction, so a rotation on a transaction writes the row on it (and
// revokes its new master key itself should that transaction roll back).
int addToRevokeList(const RevokeEntry& entry, DBtran* tran);

}  // namespace amhx::masterkeys
