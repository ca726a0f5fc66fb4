// Attributes of a new master key at an outside key service.
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/MMMiscDB.h"
#include "keys/datakeys/ZKQuadrel.h"
#include "keys/providers/KeyLog.h"
#include "keys/providers/KeyProvider.h"
#include "platform/seams/Seams.h"

namespace {
constexpr const char* kText = "TEXT_STRING";
}

Attribute KeyProvider::CreateAttribute(const std::string& type, const std::string& name, const std::string& value) {
    return Attribute{type, name, value};
}

// Builds the list in steps: two deployment attributes for every entity, three more for a storage
// policy copy, and three timestamps when the provider is KMIP. A copy at a KMIP provider therefore
// gets 2 + 3 + 3 = 8, and another entity at a non-KMIP provider gets 2.
int KeyProvider::getAttributes(int entityId, int entityType, std::vector<Attribute>& attrs, DBtran* tran) {
    static constexpr const char* kOp = "getAttributes";
    // Whatever the caller's vector held is dropped, so a reused vector does not carry over another
    // entity's attributes.
    attrs.clear();
    std::string deploymentName, guid;
    ZKQuadrel().getQuadrelName(deploymentName);
    ZKQuadrel().getQuadrelGUID(guid);
    attrs.push_back(CreateAttribute(kText, "x-QuenbryQuadrel", deploymentName));
    attrs.push_back(CreateAttribute(kText, "x-QuenbryQuadrelGUID", guid));

    if (entityType == kEntityCopy) {
        KeyLog log(jobId, useLocalDebug, debug);
        MMDebug mmDebug;
        MMMiscDB misc(mmDebug);
        ArchGroupCopy_t copy;
        // The copy must be read first, because its archGroupId is the key for the policy lookup
        // below. For this entity type, entityId is the copy's id.
        if (misc.getSPCopyInfo(entityId, copy, tran) != 0) {
            log.write(kOp, "Error: Failed to get copy [%d] info from Hubrix database, ErrorCode[%d].", entityId,
                      misc.getErrorCode());
            return kStatusFailed;
        }
        ArchGroup_t policy;
        if (misc.getSPInfo(copy.archGroupId, policy, tran) != 0) {
            log.write(kOp, "Error: Failed to get storage policy [%d] info for copy [%d] from Hubrix database, ErrorCode[%d].",
                      copy.archGroupId, entityId, misc.getErrorCode());
            return kStatusFailed;
        }
        attrs.push_back(CreateAttribute(kText, "x-QuenbryStoragePolicy", policy.name));
        attrs.push_back(CreateAttribute(kText, "x-QuenbryStoragePolicyCopy", copy.name));
        attrs.push_back(CreateAttribute("INTEGER", "x-QuenbryStoragePolicyCopyId", std::to_string(entityId)));
    }

    if (type == kKmip) {
        // The clock is read once, so all three timestamps of a new key are equal.
        const std::string now = std::to_string(zk::seams::nowSeconds());
        for (const char* name : {"x-FirstRetrieveTimestamp", "x-LastRetrieveTimestamp", "Activation Date"})
            attrs.push_back(CreateAttribute("DATE_TIME", name, now));
    }
    return 0;
}
