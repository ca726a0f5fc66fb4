// The fields of a media alert and the mask that tells the alert system which
// of them the alert carries.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "platform/mm/MMAlertsDB.h"
#include "platform/mm/MMDebug.h"

namespace {

// Runs each setter twice: on a new alert, to see its bit alone, and on one shared alert, to see
// that bits add up and earlier ones stay.
TEST(MMAlertsDB, EachSetterSetsItsFieldAndMarksItInTheMask) {
    struct Case {
        const char* field;
        std::function<void(MMAlertsDB&)> set;
        std::function<bool(const MMAlertsDB&)> holds;
        uint64_t bit;
    };
    const Case cases[] = {
        {"library id", [](MMAlertsDB& a) { a.SetLibraryId(71); }, [](const MMAlertsDB& a) { return a.libraryId() == 71; },
         0x1},
        {"media id", [](MMAlertsDB& a) { a.SetMediaId(40); }, [](const MMAlertsDB& a) { return a.mediaId() == 40; },
         0x100},
        {"export location id", [](MMAlertsDB& a) { a.SetExportLocationId(5); },
         [](const MMAlertsDB& a) { return a.exportLocationId() == 5; }, 0x200},
        {"media label", [](MMAlertsDB& a) { a.SetMediaLabel("BC40"); },
         [](const MMAlertsDB& a) { return a.mediaLabel() == "BC40"; }, 0x20000},
        {"message id", [](MMAlertsDB& a) { a.SetMessageId(0x200000b3); },
         [](const MMAlertsDB& a) { return a.messageId() == 0x200000b3; }, 0x40000},
    };
    MMDebug debug;
    MMAlertsDB all(debug);
    uint64_t mask = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        MMAlertsDB alert(debug);
        // A new alert carries no field, so any bit seen after the setter comes from that setter.
        EXPECT_EQ(alert.setFields(), 0u);
        c.set(alert);
        EXPECT_TRUE(c.holds(alert));
        EXPECT_EQ(alert.setFields(), c.bit);
        c.set(all);
        mask |= c.bit;
        // The mask grows row by row: 0x1 after the library id, 0x101 after the media id, 0x301
        // after the export location.
        EXPECT_EQ(all.setFields(), mask);
    }
    // The five bits are distinct and add up to 0x60301; two setters sharing a bit would give less.
    EXPECT_EQ(mask, 0x60301u);
}

// Clearing is a flag of the alert, not a field it carries; a null label is empty.
TEST(MMAlertsDB, ClearConditionAndANullLabel) {
    MMDebug debug;
    MMAlertsDB alert(debug);
    alert.ClearCondition(true);
    EXPECT_TRUE(alert.clearsCondition());
    EXPECT_EQ(alert.setFields(), 0u);
    alert.ClearCondition(false);
    EXPECT_FALSE(alert.clearsCondition());
    alert.SetMediaLabel(nullptr);
    EXPECT_EQ(alert.mediaLabel(), "");
    // The null label still marks its field, so the alert carries an empty label and not none. The
    // exact match also shows that ClearCondition left no bit behind.
    EXPECT_EQ(alert.setFields(), MMAlertsDB::kMediaLabelSet);
}

}  // namespace
