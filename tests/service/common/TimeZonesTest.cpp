/*
 * Checks the lookup of a time zone's standard name by its display name. Each test presets the
 * output buffer, calls the manager and looks at both the return code and the buffer, which must
 * stay untouched when the lookup fails.
 */
#include <cstring>
#include <string>

#include "tests/service/common/CommonTestKit.h"

namespace {

class TimeZonesTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        // Only the flag value 1 hides a zone; value 2 does not. Zones 1 and 6 share a display
        // name.
        sql("INSERT INTO SchedTimeZone (TimeZoneID, TimeZoneName, TimeZoneStdName, Flags) VALUES "
            "(1, '(UTC+01:00) Berlin', 'W. Europe Standard Time', 0), (2, 'Hidden', 'Hidden Std', 1),"
            "(3, 'O''Zone', 'Quote Std', 0), (4, 'Long', '" +
            std::string(255, 'z') + "', 0), (5, 'Flagged', 'Flagged Std', 2),"
            // A later zone of a name taken: the first by id is found.
            "(6, '(UTC+01:00) Berlin', 'Later Std', 0);");
    }
    // Room for the longest seeded name, 255 characters, plus the terminating zero.
    char out[256];
    void reset() { std::strcpy(out, "previous"); }
};

TEST_F(TimeZonesTest, FindsTheStandardName) {
    reset();
    char berlin[] = "(UTC+01:00) Berlin";
    EXPECT_EQ(hx.getTimeZoneStdNameFromDisplayName(berlin, out), 0);
    EXPECT_STREQ(out, "W. Europe Standard Time");
    char quoted[] = "O'Zone";
    EXPECT_EQ(hx.getTimeZoneStdNameFromDisplayName(quoted, out), 0);
    EXPECT_STREQ(out, "Quote Std");
    char longZone[] = "Long";
    EXPECT_EQ(hx.getTimeZoneStdNameFromDisplayName(longZone, out), 0);
    EXPECT_EQ(std::strlen(out), 255u);
    char flagged[] = "Flagged";  // another flag than the hiding one
    EXPECT_EQ(hx.getTimeZoneStdNameFromDisplayName(flagged, out), 0);
    EXPECT_STREQ(out, "Flagged Std");
}

TEST_F(TimeZonesTest, HiddenMissingOrUnreadableZonesLeaveTheOutputAlone) {
    char hidden[] = "Hidden";
    // Pasted into a query, this text would make the condition true for other rows; -1 shows that
    // it is compared as a plain name.
    char missing[] = "Nowhere' OR '1'='1";
    char berlin[] = "(UTC+01:00) Berlin";
    for (char* name : {hidden, missing}) {
        reset();
        EXPECT_EQ(hx.getTimeZoneStdNameFromDisplayName(name, out), -1) << name;
        EXPECT_STREQ(out, "previous");
    }
    EXPECT_TRUE(capture.contains("ArMgrHX::getTimeZoneStdNameFromDisplayName() - Error retrieving timezone [Hidden]"));
    injectFetchFault();
    // Berlin is found in the test above, so this -1 comes from the fetch fault. The return code
    // does not tell it from a missing zone.
    EXPECT_EQ(hx.getTimeZoneStdNameFromDisplayName(berlin, out), -1);
    EXPECT_STREQ(out, "previous");
}

}  // namespace
