#include <thread>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/log/EvDebug.h"
#include "platform/log/LogCapture.h"
#include "tests/frame/FrameTestKit.h"

namespace {

using frametest::SessionTest;

class PerfStats : public SessionTest {
protected:
    std::vector<std::string> dumpedTexts(const zk::log::Capture& capture) {
        std::vector<std::string> texts;
        for (const auto& line : capture.lines())
            if (line.log == "archmgr_10D0CF6A" && line.tag == "dumpPerfResultToLog") texts.push_back(line.text);
        return texts;
    }
};

TEST_F(PerfStats, SwitchMissingOrZeroKeepsNoStatistics) {
    zk::log::Capture capture;
    for (const char* value : {static_cast<const char*>(nullptr), "0"}) {
        zk::settings::clear();
        if (value) diagnostics(value);
        ArchiveManagerHX::setDiagnosticLogging();
        EXPECT_EQ(ArchiveManagerHX::diagnosticLogging, 0);
        ArchiveManagerHX::setPerfCounters("ZKA_ALLOC_AFILEID_REQ", 1.0);
        EXPECT_TRUE(ArchiveManagerHX::perfTable().empty());
        // Nothing is written however long the process runs.
        ArchiveManagerHX::dumpPerfResultToLog();
        frametest::advanceSeconds(151.0);
        ArchiveManagerHX::dumpPerfResultToLog();
        EXPECT_TRUE(dumpedTexts(capture).empty());

        // Read once: turning it on later has no effect until the settings start over.
        diagnostics("1");
        ArchiveManagerHX::setDiagnosticLogging();
        EXPECT_EQ(ArchiveManagerHX::diagnosticLogging, 0);
    }
}

TEST_F(PerfStats, AnyNonZeroValueTurnsTheSwitchOnAndSeedsTheTable) {
    diagnostics("5");
    ArchiveManagerHX::setDiagnosticLogging();
    EXPECT_EQ(ArchiveManagerHX::diagnosticLogging, 1);
    auto table = ArchiveManagerHX::perfTable();
    EXPECT_EQ(table.size(), 134u);
    EXPECT_EQ(table["ZKA_CLOSE_CHUNK_REQ"].name, "ZKA_CLOSE_CHUNK_REQ");
    EXPECT_EQ(table["ZKA_CLOSE_CHUNK_REQ"].count, 0);
    // The timing log keeps ten versions of its file: a later log of its name takes that on.
    EvDebug sameName;
    sameName.initialize(0x10D0CF6A, 0, false, "");
    EXPECT_EQ(sameName.maxVersions(), 10);

    // Read once: a later change of the value has no effect.
    diagnostics("0");
    ArchiveManagerHX::setDiagnosticLogging();
    EXPECT_EQ(ArchiveManagerHX::diagnosticLogging, 1);
}

// Setting the switch back to "not read" reads the same settings again: the
// table is seeded once and keeps what it has counted, also when the switch now
// reads off. Only new settings start the table over.
TEST_F(PerfStats, ReadingTheSwitchAgainKeepsTheCountsUntilTheSettingsStartOver) {
    diagnostics("1");
    ArchiveManagerHX::setDiagnosticLogging();
    ArchiveManagerHX::setPerfCounters("ZKA_ALLOC_AFILEID_REQ", 1.5);
    ArchiveManagerHX::diagnosticLogging = -1;
    ArchiveManagerHX::setDiagnosticLogging();
    EXPECT_EQ(ArchiveManagerHX::diagnosticLogging, 1);
    mapDetail row = ArchiveManagerHX::perfTable()["ZKA_ALLOC_AFILEID_REQ"];
    EXPECT_EQ(row.count, 1);
    EXPECT_DOUBLE_EQ(row.max, 1.5);

    diagnostics("0");
    ArchiveManagerHX::diagnosticLogging = -1;
    ArchiveManagerHX::setDiagnosticLogging();
    EXPECT_EQ(ArchiveManagerHX::diagnosticLogging, 0);
    EXPECT_EQ(ArchiveManagerHX::perfTable()["ZKA_ALLOC_AFILEID_REQ"].count, 1);

    zk::settings::clear();
    diagnostics("1");
    ArchiveManagerHX::setDiagnosticLogging();
    EXPECT_EQ(ArchiveManagerHX::diagnosticLogging, 1);
    auto table = ArchiveManagerHX::perfTable();
    EXPECT_EQ(table.size(), 134u);
    EXPECT_EQ(table["ZKA_ALLOC_AFILEID_REQ"].count, 0);
}

// Requests served on many sessions at once all count.
TEST_F(PerfStats, CountsOfConcurrentCallersAreAllKept) {
    diagnostics("1");
    ArchiveManagerHX::setDiagnosticLogging();
    constexpr int kThreads = 4;
    constexpr int kCalls = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < kCalls; ++i) ArchiveManagerHX::setPerfCounters("ZKA_ALLOC_AFILEID_REQ", 1.0);
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(ArchiveManagerHX::perfTable()["ZKA_ALLOC_AFILEID_REQ"].count, kThreads * kCalls);
}

TEST_F(PerfStats, RowKeepsShortestLongestAndCount) {
    diagnostics("1");
    ArchiveManagerHX::setDiagnosticLogging();
    struct Step {
        double seconds;
        double min, max;
        int count;
    };
    const Step steps[] = {
        {0.0, 0.0, 0.0, 1},  // a zero time leaves min at "none yet"
        {3.0, 3.0, 3.0, 2},  // the next non-zero time becomes min
        {1.0, 1.0, 3.0, 3},
        {5.0, 1.0, 5.0, 4},
    };
    for (const Step& s : steps) {
        ArchiveManagerHX::setPerfCounters("ZKA_GET_ARCHGROUP_REQ", s.seconds);
        mapDetail row = ArchiveManagerHX::perfTable()["ZKA_GET_ARCHGROUP_REQ"];
        EXPECT_DOUBLE_EQ(row.min, s.min);
        EXPECT_DOUBLE_EQ(row.max, s.max);
        EXPECT_EQ(row.count, s.count);
    }
    // A name that is not seeded gets its row on first use.
    ArchiveManagerHX::setPerfCounters("ZKA_NOT_SEEDED_REQ", 2.0);
    mapDetail added = ArchiveManagerHX::perfTable()["ZKA_NOT_SEEDED_REQ"];
    EXPECT_EQ(added.name, "ZKA_NOT_SEEDED_REQ");
    EXPECT_EQ(added.count, 1);
}

TEST_F(PerfStats, DumpsTotalsInNameOrderOnlyAfterMoreThan150Seconds) {
    diagnostics("1");
    zk::log::Capture capture;
    ArchiveManagerHX::setDiagnosticLogging();
    ArchiveManagerHX::setPerfCounters("ZKA_SET_CONTENT_INDEXING_STATS_100_REQ", 0.5);
    ArchiveManagerHX::setPerfCounters("ZKA_SET_CONTENT_INDEXING_STATS_100_REQ", 0.25);
    ArchiveManagerHX::setPerfCounters("ZKA_ALLOC_AFILEID_REQ", 1.5);

    frametest::advanceSeconds(150.0);
    ArchiveManagerHX::dumpPerfResultToLog();
    EXPECT_TRUE(dumpedTexts(capture).empty());

    frametest::advanceSeconds(0.001);
    ArchiveManagerHX::dumpPerfResultToLog();
    std::vector<std::string> expected = {
        "ZKA_ALLOC_AFILEID_REQ\t\t\t\t\t\t\t1.500000\t\t1.500000\t\t1",
        "ZKA_SET_CONTENT_INDEXING_STATS_100_REQ\t\t\t\t\t\t\t0.250000\t\t0.500000\t\t2",
        "\n\n\n\n\n",
    };
    EXPECT_EQ(dumpedTexts(capture), expected);

    // The interval starts again at zero after a dump.
    capture.clear();
    frametest::advanceSeconds(100.0);
    ArchiveManagerHX::dumpPerfResultToLog();
    EXPECT_TRUE(dumpedTexts(capture).empty());
    frametest::advanceSeconds(51.0);
    ArchiveManagerHX::dumpPerfResultToLog();
    EXPECT_EQ(dumpedTexts(capture).size(), 3u);
}

TEST_F(PerfStats, TableWithoutCountsDumpsOnlyTheSeparator) {
    diagnostics("1");
    zk::log::Capture capture;
    ArchiveManagerHX::setDiagnosticLogging();
    frametest::advanceSeconds(151.0);
    ArchiveManagerHX::dumpPerfResultToLog();
    EXPECT_EQ(dumpedTexts(capture), std::vector<std::string>{"\n\n\n\n\n"});
}

}  // namespace
