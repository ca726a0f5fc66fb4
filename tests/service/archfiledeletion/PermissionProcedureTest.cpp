// The permission procedure on its own: which permission lists and entities
// grant, and that a list it cannot read grants nothing.
#include "Db/Proc/sec_checkPermissionOnEntity.h"
#include "tests/service/archfiledeletion/DeletionTestKit.h"

namespace {

using deletiontest::DeletionTest;

// Runs Sec_checkPermissionOnEntity directly against the rows the fixture inserts, with a new
// procedure object for each case, and reads the grant from isAllowedR of the first row. A refusal
// is a row with 0, not an error, so getNextRow has to answer 0 in the refused cases too.
TEST_F(DeletionTest, PermissionProcedureGrantsOnlyWhatIsHeld) {
    const struct {
        const char* name;
        int userId;
        const char* permissions;
        int clientType, clientId;
        int allowed;
    } cases[] = {
        {"held on the client", 7, "219", 3, 100, 1},
        {"one of several listed", 7, "218,219", 3, 100, 1},
        {"held on another client", 7, "219", 3, 200, 0},
        {"another user", 8, "219", 3, 100, 0},
        {"held on the same id of another type", 9, "219", 3, 5, 0},
        {"a list with a blank", 7, "218, 219", 3, 100, 0},
        {"a list that is not numbers", 7, "219 OR 1=1", 3, 100, 0},
        {"an empty list", 7, "", 3, 100, 0},
        {"the client pair marked as no entity", 7, "219", 0, 100, 0},
    };
    for (const auto& c : cases) {
        Sec_checkPermissionOnEntity proc(nullptr);
        // The pairs after the client's, 4 with 0 and 5 with 77, match no permission inserted, so
        // the client pair alone can grant.
        proc.setValues(c.userId, c.permissions, 0, c.clientType, c.clientId, 4, 0, 5, 77, 0, 0, 0, 0, 1, 0, 0, 0);
        int state = 0;
        ASSERT_EQ(getNextRow(proc, &state, -1, 0), 0) << c.name;
        EXPECT_EQ(proc.getDataPtr()->isAllowedR, c.allowed) << c.name;
    }
}

}  // namespace
