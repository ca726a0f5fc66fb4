// Making the next backups of subclients full: by policy, the snapshot
// subclients of a policy, and a list of subclients. What each form changes,
// and how far it gets when a subclient or the catalogue fails.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/clients/ApplicationId.h"
#include "platform/clients/SubclientConf.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestCatalog.h"

namespace {

using Operation = SubclientConf::Operation;
using zk::db::faults::Point;

enum class Form { ByPolicy, SnapByPolicy, List };

// Subclients of policy 2, in row order: 601 of type 2; 602 of type 91 taking
// snapshots (its logs on the policy); 603 of type 91 without snapshots; 604
// of type 33 taking snapshots in turbo mode; 605 of type 2 taking snapshots.
// 606 (type 91, snapshots) uses policy 5, 607 policy 1 for data only.
class NextBackupAsFullTest : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        // The turbo-mode lines are written from debug level 3 on.
        zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", "3");
        zk::settings::resetOnceValues();
        sql(R"(
            INSERT INTO APP_Application (id, clientId, appTypeId, subclientName, dataArchGrpID, logArchGrpID) VALUES
                (601, 1, 2, 'Files', 2, 0), (602, 1, 91, 'Docs', 3, 2), (603, 1, 91, 'Mail', 2, 0),
                (604, 1, 33, 'Turbo', 2, 2), (605, 1, 2, 'Vms', 2, 0), (606, 1, 91, 'Other', 5, 5),
                (607, 1, 91, 'NoPolicy', 1, 0);
            INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified) VALUES
                (602, 'Enable Snap Backup', '1', 0), (603, 'Enable Snap Backup', '0', 0),
                (604, 'Enable Snap Backup', '1', 0), (604, 'Turbo Mode', '1', 0),
                (605, 'Enable Snap Backup', '1', 0), (606, 'Enable Snap Backup', '1', 0),
                (607, 'Enable Snap Backup', '1', 0);
        )");
    }
    void TearDown() override {
        zk::settings::erase("EventManager", "ARCHIVE_DEBUG_LEVEL");
        zk::settings::resetOnceValues();
        ApplicationId::clearTestHooks();
        SubclientConf::clearTestHooks();
    }


    int run(Form form, unsigned long policy, const std::vector<unsigned long>& list) {
        switch (form) {
            case Form::ByPolicy:
                return hx.forceNextBackupAsFullByArchGroup(policy);
            case Form::SnapByPolicy:
                return hx.forceNextSnapBackupAsFullByArchGroup(policy);
            case Form::List:
                return hx.forceNextBackupAsFullForSCList(list);
        }
        return -1;
    }

    // The subclients whose reference time was reset, with the reason.
    std::string resets() {
        return catalog.text(
            "SELECT group_concat(appId || ':' || clearReason) FROM"
            " (SELECT appId, clearReason FROM APP_BackupTime WHERE timeKind = 1 AND backupTime = 0 ORDER BY appId)");
    }
    // The subclients whose next job is marked to become a full.
    std::string marks() {
        return catalog.text(
            "SELECT group_concat(componentNameId) FROM (SELECT componentNameId FROM APP_SubClientProp"
            " WHERE attrName = 'Convert Next Job To Full' AND attrVal = '1' ORDER BY componentNameId)");
    }
    std::vector<zk::log::Line> linesWith(const std::string& fragment) {
        std::vector<zk::log::Line> found;
        for (const auto& line : capture.lines())
            if (line.text.find(fragment) != std::string::npos) found.push_back(line);
        return found;
    }

    zk::log::Capture capture;
    ArchiveManagerHX hx{nullptr};
};

struct FormCase {
    const char* name;
    Form form;
    unsigned long policy;
    std::vector<unsigned long> list;
    const char* resets;
    const char* marks;
    int reason;            // of every reset and mark
    const char* line;      // "" when none is checked
    const char* tag;       // of that line; "" when not checked
    const char* absent;    // no line may contain it; "" when not checked
};

class FormTest : public NextBackupAsFullTest, public testing::WithParamInterface<FormCase> {};

TEST_P(FormTest, ChangesTheSubclientsItCovers) {
    const FormCase& c = GetParam();
    EXPECT_EQ(run(c.form, c.policy, c.list), 0);
    EXPECT_EQ(resets(), c.resets);
    EXPECT_EQ(marks(), c.marks);
    for (const auto& mark : SubclientConf::convertMarks()) EXPECT_EQ(mark.clearReason, c.reason) << mark.appId;
    if (*c.line) {
        const auto lines = linesWith(c.line);
        ASSERT_EQ(lines.size(), 1u) << c.line;
        if (*c.tag) {
            EXPECT_EQ(lines[0].tag, c.tag);
        }
    }
    if (*c.absent) {
        EXPECT_TRUE(linesWith(c.absent).empty()) << c.absent;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FormTest,
    testing::Values(
        // Turbo mode holds 604 back; only the snapshot subclient of a listed type gets the mark.
        FormCase{"ByPolicy", Form::ByPolicy, 2, {}, "601:6,602:6,603:6,605:6", "602", 6,
                 "Not forcing full for subclient [604] as it is in turbo mode.", "forceNextBackupAsFullByArchGroup",
                 "[606]"},
        FormCase{"ByPolicyLogsEachSubclient", Form::ByPolicy, 2, {}, "601:6,602:6,603:6,605:6", "602", 6,
                 "Next backup will be a full backup for app [603]", "", ""},
        // Turbo mode is not asked; subclients without snapshots stay as they are, unlogged.
        FormCase{"SnapByPolicy", Form::SnapByPolicy, 2, {}, "602:7,604:7,605:7", "602,604", 7,
                 "Next Snap backup will be a full backup for subclient [604/Turbo]", "", "[601"},
        FormCase{"SnapByPolicyLeavesNonSnapshotSubclients", Form::SnapByPolicy, 2, {}, "602:7,604:7,605:7",
                 "602,604", 7, "", "", "[603"},
        FormCase{"List", Form::List, 0, {606, 601, 604}, "601:6,606:6", "606", 6,
                 "Not forcing full for subclient [604] as it is in turbo mode .", "forceNextBackupAsFullForSCList", ""},
        FormCase{"EmptyList", Form::List, 0, {}, "", "", 0, "", "", ""},
        FormCase{"PolicyOne", Form::ByPolicy, 1, {}, "", "", 0, "", "", "[607]"},
        FormCase{"PolicyZero", Form::ByPolicy, 0, {}, "", "", 0, "", "", ""},
        FormCase{"SnapPolicyOne", Form::SnapByPolicy, 1, {}, "", "", 0, "", "", "607"}),
    [](const testing::TestParamInfo<FormCase>& info) { return info.param.name; });

// Which application types take the convert mark: policy 8 holds one snapshot
// subclient of every type from 0 to 92 (subclient 700 + type), so a type taken
// out of the list, or a neighbour let in, changes the marked set.
TEST_F(NextBackupAsFullTest, OnlyTheListedApplicationTypesTakeTheConvertMark) {
    sql(R"(
        WITH RECURSIVE type(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM type WHERE n < 92)
        INSERT INTO APP_Application (id, clientId, appTypeId, subclientName, dataArchGrpID, logArchGrpID)
            SELECT 700 + n, 1, n, 'Type' || n, 8, 0 FROM type;
        INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified)
            SELECT id, 'Enable Snap Backup', '1', 0 FROM APP_Application WHERE dataArchGrpID = 8;
    )");
    EXPECT_EQ(run(Form::SnapByPolicy, 8, {}), 0);
    EXPECT_EQ(marks(),
              "701,711,712,713,717,718,719,720,721,729,733,734,736,738,742,743,763,764,774,791");
}

struct FailureCase {
    const char* name;
    Form form;
    std::vector<unsigned long> list;  // for Form::List; the others run on policy 2
    std::function<void()> arrange;
    int status;
    const char* resets;
    const char* marks;
    std::vector<const char*> lines;
    const char* absent;  // "" when not checked
};

class FailureTest : public NextBackupAsFullTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, StopsOrGoesOnAsTheFormDoes) {
    const FailureCase& c = GetParam();
    c.arrange();
    EXPECT_EQ(run(c.form, 2, c.list), c.status);
    EXPECT_EQ(resets(), c.resets);
    EXPECT_EQ(marks(), c.marks);
    for (const char* line : c.lines) EXPECT_EQ(linesWith(line).size(), 1u) << line;
    if (*c.absent) {
        EXPECT_TRUE(linesWith(c.absent).empty()) << c.absent;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureTest,
    testing::Values(
        FailureCase{"LookupFailsByPolicy", Form::ByPolicy, {}, [] { ApplicationId::failNextLookup(2019); }, 0,
                    "602:6,603:6,605:6", "602",
                    {"Failed to lookup appId [601] and failed to reset reference time"}, ""},
        // The platform throws on the third subclient: the two before it stay changed, the rest untouched.
        FailureCase{"ThrowStopsByPolicy", Form::ByPolicy, {},
                    [] { SubclientConf::failFor(Operation::Turbo, 603, 0, true); }, 2, "601:6,602:6", "602",
                    {"Failed to reset reference time for appId [603]:  Caught an AppMgr exception."}, "[605]"},
        FailureCase{"ThrowStopsList", Form::List, {601, 603, 602},
                    [] { SubclientConf::failFor(Operation::Turbo, 603, 0, true); },
                    2, "601:6", "", {"Failed to reset reference time for appId [603]:  Caught an AppMgr exception."},
                    "[602]"},
        // The snapshot form goes on after the subclient that threw.
        FailureCase{"ThrowSkipsSubclientSnapByPolicy", Form::SnapByPolicy, {},
                    [] { SubclientConf::failFor(Operation::ConvertMark, 602, 0, true); }, 0, "602:7,604:7,605:7",
                    "604", {"Failed to reset reference time for appId [602/Docs]:  Caught an AppMgr exception."},
                    "subclient [602/"},
        FailureCase{"NameFailsSnapByPolicy", Form::SnapByPolicy, {},
                    [] { SubclientConf::failFor(Operation::Name, 602, 2019); }, 0, "602:7,604:7,605:7", "602,604",
                    {"Failed to get subclient name for id [602]",
                     "Next Snap backup will be a full backup for subclient [602/]"},
                    ""},
        FailureCase{"SnapshotQueryFailsSnapByPolicy", Form::SnapByPolicy, {},
                    [] { SubclientConf::failFor(Operation::SnapBackup, 602, 2019); }, 0, "604:7,605:7", "604", {},
                    "[602"},
        FailureCase{"MissingSubclientStopsList", Form::List, {601, 999, 602}, [] {}, 100, "601:6", "",
                    {"Failed to make next backup be a full backup for app [999]. "}, "[602]"},
        // An id beyond 32 bits names no subclient, not the one of its low half (601).
        FailureCase{"WideIdStopsList", Form::List, {0x100000259UL}, [] {}, 100, "", "",
                    {"Failed to make next backup be a full backup for app [4294967897]. "}, ""},
        FailureCase{"FetchFailsByPolicy", Form::ByPolicy, {},
                    [] { zk::db::faults::injectAfter(Point::Fetch, 1, 2019); }, 2019, "601:6", "",
                    {"Failed to make next backup be a full backup for app [601]. "}, ""},
        FailureCase{"FetchFailsSnapByPolicy", Form::SnapByPolicy, {},
                    [] { zk::db::faults::injectNext(Point::Fetch, 2019); }, 2019, "", "",
                    {"Failed to fetch associated subclients to make next Snap backup be a full backup for "
                     "archGroupId [2]. "},
                    ""}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
