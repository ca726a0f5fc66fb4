/*
 * Checks small readers of settings and global parameters, and the helpers that convert between
 * calendar records and seconds since 1970. The settings tests clear the process-wide store around
 * each test, and the one on global parameters also opens its own catalogue. The conversion tests
 * pin the time zone, build records with stamp, and compare them as text.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <ctime>
#include <string>

#include "catalog/access/TimeHelpers.h"
#include "catalog/access/RetryRule.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/ZKDBDataType.h"
#include "platform/settings/Settings.h"
#include "platform/settings/ZKGlobalParam.h"
#include "tests/support/TestCatalog.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // The settings are shared by the whole process, so values left by other tests would hide the
    // defaults checked here.
    void SetUp() override { zk::settings::clear(); }
    void TearDown() override { zk::settings::clear(); }
};

// The text is cut to 32 bits and a negative result falls back to 3. So 4294967295 becomes -1 and
// gives 3, while 4294967301, which is 2^32 + 5, gives 5. A plain 0 is valid and stays 0.
TEST_F(SettingsTest, RetryBoundDefaultsToThreeAndNeverReadsNegative) {
    EXPECT_EQ(amhx::getArchiveDBMaxRetryTimes(), 3);
    const struct {
        const char* value;
        int expected;
    } cases[] = {{"-2", 3}, {"0", 0}, {"7", 7}, {"4294967295", 3}, {"0x80000000", 3}, {"4294967301", 5}};
    for (const auto& c : cases) {
        zk::settings::set("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES", c.value);
        EXPECT_EQ(amhx::getArchiveDBMaxRetryTimes(), c.expected) << c.value;
    }
}

TEST_F(SettingsTest, ChunkInfoOnlyIsReadAnewEachCall) {
    EXPECT_EQ(ArchiveManagerHX::getChunkInfoOnly(), 0);
    // Set after a first read has returned 0, so a value cached by that read would fail the next
    // check.
    zk::settings::set("Hubrix", "ARCHIVE_GET_CHUNK_INFO_ONLY", "1");
    EXPECT_EQ(ArchiveManagerHX::getChunkInfoOnly(), 1);
}

TEST_F(SettingsTest, GlobalParameterOptions) {
    // Global parameters live in a catalogue table, not in the settings store, so this test needs a
    // catalogue of its own.
    zk::test::TestCatalog catalog;
    EXPECT_EQ(ArchiveManagerHX::getIncludeAgedDataOption(), 0);
    EXPECT_EQ(ArchiveManagerHX::getPreferMagneticOption(), 0);
    ZKGlobalParam::set("ShowAgedDataOption", "1");
    ZKGlobalParam::set("AutoCopyPrecedence", "2");
    EXPECT_EQ(ArchiveManagerHX::getIncludeAgedDataOption(), 1);
    EXPECT_EQ(ArchiveManagerHX::getPreferMagneticOption(), 2);
    // One parameter, AutoCopyPrecedence, drives both the magnetic and the accessible option.
    EXPECT_EQ(ArchiveManagerHX::getPreferAccessibleOption(), 2);
    // Text that is no number reads as 0, the same as an unset option.
    ZKGlobalParam::set("AutoCopyPrecedence", "not a number");
    EXPECT_EQ(ArchiveManagerHX::getPreferAccessibleOption(), 0);
}

// Months count from 0, so 1 is February. A month outside 0 to 11 wraps by 12 but leaves the year
// as given: 13 with 2024 gives 29 days, although February 2025 has 28. Of the century years only
// 2000 is a leap year here.
TEST(DaysPerMonthTest, GregorianRuleAndMonthWrap) {
    const struct {
        int month, year, days;
    } cases[] = {{1, 1900, 28},  {1, 2000, 29},  {1, 2024, 29},   {1, 2023, 28},   {1, 2100, 28},
                 {0, 2023, 31},  {3, 2023, 30},  {10, 2023, 30},  {11, 2023, 31},  {12, 2023, 31},
                 {-1, 2023, 31}, {13, 2024, 29}, {-11, 2024, 29}, {-12, 2023, 31}, {25, 2024, 29}};
    for (const auto& c : cases)
        EXPECT_EQ(amhx::daysPerMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
}

// The conversions work in local time: the tests pin the zone to UTC.
class LocalTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = getenv("TZ");
        m_hadZone = tz != nullptr;
        // Copied, because the text that getenv points to may change once setenv runs.
        if (tz) m_zone = tz;
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the new zone; the restore below needs the same call.
        tzset();
    }
    void TearDown() override {
        // A variable that was not set must be removed again, since an empty TZ is not the same as
        // none.
        if (m_hadZone)
            setenv("TZ", m_zone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Does no range check, so tests can build dates such as 30 February and leave it to the
    // conversion to normalise them.
    static tagTIMESTAMP_STRUCT stamp(int y, int mo, int d, int h, int mi, int s, uint32_t fraction = 0) {
        tagTIMESTAMP_STRUCT t;
        t.year = static_cast<int16_t>(y);
        t.month = static_cast<uint16_t>(mo);
        t.day = static_cast<uint16_t>(d);
        t.hour = static_cast<uint16_t>(h);
        t.minute = static_cast<uint16_t>(mi);
        t.second = static_cast<uint16_t>(s);
        t.fraction = fraction;
        return t;
    }
    // Leaves out the fraction, which is why the tests compare that field separately.
    static std::string text(const tagTIMESTAMP_STRUCT& t) {
        char buffer[64];
        snprintf(buffer, sizeof(buffer), "%04d-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute,
                 t.second);
        return buffer;
    }

private:
    bool m_hadZone = false;
    std::string m_zone;
};

// Overflowing fields carry over: 30 February 2024 is one day past the 29th and becomes 1 March,
// and hour 24 on 31 December becomes midnight of 1 January. Times before 1970 are negative, and
// the last case no longer fits a signed 32-bit number.
TEST_F(LocalTimeTest, RecordToSecondsNormalisesAndCrossesLeapYearsAndEpoch) {
    const struct {
        tagTIMESTAMP_STRUCT when;
        long long seconds;
    } cases[] = {
        {stamp(1970, 1, 1, 0, 0, 1), 1},
        {stamp(1970, 1, 1, 0, 0, 0), 0},
        {stamp(1969, 12, 31, 23, 59, 58), -2},
        {stamp(2000, 2, 29, 0, 0, 0), 951782400},
        {stamp(2024, 2, 30, 12, 0, 0), 1709294400},   // 2024-03-01 12:00:00
        {stamp(2023, 2, 29, 0, 0, 0), 1677628800},    // 2023-03-01
        {stamp(2023, 4, 31, 0, 0, 0), 1682899200},    // 2023-05-01
        {stamp(2023, 12, 31, 24, 0, 0), 1704067200},  // 2024-01-01
        {stamp(2038, 1, 19, 3, 14, 8), 2147483648LL},
    };
    for (auto c : cases) EXPECT_EQ(amhx::getUnixTime(c.when), c.seconds) << text(c.when);
}

TEST_F(LocalTimeTest, SecondsToRecordKeepsTheFraction) {
    const struct {
        long seconds;
        const char* expected;
    } cases[] = {{0, "1970-01-01 00:00:00"},          {-1, "1969-12-31 23:59:59"},
                 {951868799, "2000-02-29 23:59:59"},  {1709294400, "2024-03-01 12:00:00"},
                 {1709251199, "2024-02-29 23:59:59"}, {1704067199, "2023-12-31 23:59:59"},
                 {2147483648L, "2038-01-19 03:14:08"}};
    for (const auto& c : cases) {
        // Starts from year 1 with a fraction of 777, so each date and time field must be
        // overwritten while the fraction stays.
        tagTIMESTAMP_STRUCT t = stamp(1, 1, 1, 0, 0, 0, 777);
        amhx::getTimeStamp(c.seconds, t);
        EXPECT_EQ(text(t), c.expected) << c.seconds;
        EXPECT_EQ(t.fraction, 777u);
    }
}

TEST_F(LocalTimeTest, SecondsOutsideTheCalendarLeaveTheRecord) {
    tagTIMESTAMP_STRUCT t = stamp(2001, 2, 3, 4, 5, 6, 7);
    // With a 64-bit long this lies billions of years ahead, beyond what the C calendar structure
    // can hold as a year, so there is no date to write.
    amhx::getTimeStamp(LONG_MAX, t);
    EXPECT_EQ(text(t), "2001-02-03 04:05:06");
}

TEST_F(LocalTimeTest, RoundTripOfANormalisedDate) {
    tagTIMESTAMP_STRUCT t = stamp(2024, 2, 30, 12, 0, 0, 5);
    // The same record is source and target. The seconds are worked out first, and the fraction of
    // 5 survives because the way back does not write it.
    amhx::getTimeStamp(static_cast<long>(amhx::getUnixTime(t)), t);
    EXPECT_EQ(text(t), "2024-03-01 12:00:00");
    EXPECT_EQ(t.fraction, 5u);
}

}  // namespace
