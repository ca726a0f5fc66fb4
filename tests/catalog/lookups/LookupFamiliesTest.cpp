/*
 * Checks the text that database lookup wrappers build from their inputs, and how one result record
 * copies its data. A helper template returns a closure that fills the same wrapper type twice,
 * once under each value of a global mode flag, and hands back both texts. A table-driven test runs
 * these closures and compares the texts with literals. A separate test assigns one record to
 * another and compares the string pointers as well as the text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "Db/Cursor/MMS2GetMediaAgentInfo.h"
#include "Db/Proc/ArchCheckCloudRecallRequired.h"
#include "Db/Proc/ArchGroupGetInfoForClientGroup.h"
#include "Db/Proc/ArchIsChangeDataPathToNASLibraryAllowed.h"
#include "Db/Proc/GetCopyForRegularOrBCDIndexMA.h"
#include "Db/Proc/MMS2GetMediaGroupInfo.h"
#include "Db/Proc/MMS2getCopyFailOverConfig.h"
#include "Db/Proc/archNumStreamsOfBkpJob.h"
#include "Db/Proc/archPipePairRoundRobin.h"
#include "Db/Proc/archRestoreMediaAgentForSnap.h"
#include "platform/db/DBtable.h"

namespace {

// The call text of a wrapper with the given inputs, in bound and in text mode.
template <class Wrapper, class... Inputs>
std::function<std::pair<std::string, std::string>()> callTexts(Inputs... inputs) {
    // The inputs are captured by value, so a table row can outlive the call that made it, and no
    // wrapper is built until the closure runs.
    return [=] {
        DBtable::b_newDBBase = true;
        Wrapper bound(nullptr);
        bound.setValues(inputs...);
        DBtable::b_newDBBase = false;
        Wrapper text(nullptr);
        text.setValues(inputs...);
        // The flag is true again before either text is read, so a difference between the two must
        // stem from construction or setValues. It also stays true for whatever runs next.
        DBtable::b_newDBBase = true;
        return std::pair{bound.getCallText(), text.getCallText()};
    };
}

}  // namespace

// A procedure's call is the same text in both modes; a cursor's is its query
// with the inputs in it.
TEST(LookupFamilies, CallsCarryTheirInputsInBothModes) {
    const struct {
        std::function<std::pair<std::string, std::string>()> texts;
        bool procedure;
        const char* call;  // procedures: the call text; cursors: a part of the query
    } cases[] = {
        {callTexts<MMS2getCopyFailOverConfig>(1, 2, 3, 4, 5), true, "MMS2getCopyFailOverConfig 1,2,3,4,5"},
        {callTexts<ArchPipePairRoundRobin>(1, 2, 3, 4, 5), true, "archPipePairRoundRobin 1,2,3,4,5"},
        {callTexts<MMS2GetMediaAgentInfo>(8), false, "WITH Input(maClientId) AS (SELECT 8)"},
        {callTexts<MMS2GetMediaGroupInfo>(1, 2, 3), true, "MMS2GetMediaGroupInfo 1,2,3"},
        {callTexts<GetCopyForRegularOrBCDIndexMA>(1, 2), true, "GetCopyForRegularOrBCDIndexMA 1,2"},
        {callTexts<ArchRestoreMediaAgentForSnap>(1, 2, 3, 4, 5, 6), true, "archRestoreMediaAgentForSnap 1,2,3,4,5,6"},
        {callTexts<ArchNumStreamsOfBkpJob>(1, 2), true, "archNumStreamsOfBkpJob 1,2"},
        {callTexts<ArchIsChangeDataPathToNASLibraryAllowed>(1), true, "ArchIsChangeDataPathToNASLibraryAllowed 1"},
        {callTexts<ArchGroupGetInfoForClientGroup>(1, 2, 3), true, "ArchGroupGetInfoForClientGroup 1,2,3"},
        {callTexts<ArchCheckCloudRecallRequired>(1, 2, 3, 4, 5, 6), true, "ArchCheckCloudRecallRequired 1,2,3,4,5,6"},
    };
    for (const auto& c : cases) {
        const auto [bound, text] = c.texts();
        if (c.procedure) {
            // One side is a std::string, so this compares characters, not addresses, and the whole
            // call must match, separators included.
            EXPECT_EQ(bound, c.call);
            EXPECT_EQ(text, c.call);
        } else {
            // A cursor's row matches anywhere in the query, and just the text-mode string is
            // checked; for input 8 it must contain "SELECT 8" within the WITH clause. A failure
            // prints the full query.
            EXPECT_NE(text.find(c.call), std::string::npos) << text;
        }
    }
}

TEST(LookupFamilies, MediaAgentInfoRecordOwnsItsDescription) {
    MMS2GetMediaAgentInfo_t rec;
    EXPECT_EQ(rec.o_description, nullptr);
    // A null host name would fail here: EXPECT_STREQ treats null and "" as different.
    EXPECT_STREQ(rec.o_hostName, "");
    MMS2GetMediaAgentInfo_t other;
    other.o_description = strdup("rack 4");
    rec = other;
    ASSERT_NE(rec.o_description, nullptr);
    // Equal text alone would also pass if the assignment had copied just the pointer; differing
    // addresses show that rec holds its own string.
    EXPECT_NE(rec.o_description, other.o_description);
    EXPECT_STREQ(rec.o_description, "rack 4");
}
