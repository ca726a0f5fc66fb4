// A reader that a handler's look-up asked for by id but no row named: it gets
// a bare record of its own, so the caller sees the reader it asked about. A
// look-up of every reader (id 0) asks for none in particular.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "chunkhandlers/base/StreamReaderRows.h"
#include "platform/log/EvDebug.h"
#include "platform/log/LogCapture.h"

namespace {

constexpr int kJob = 70;
constexpr StreamReaderShape kShape{26, false};

TEST(MissingReader, OnlyAReaderAskedForByIdIsAdded) {
    struct Case {
        const char* name;
        int asked;
        bool namedByARow;
        bool added;
    } const cases[] = {
        {"asked for, no row", 5, false, true},
        {"asked for and named", 5, true, false},
        {"every reader", 0, false, false},
        {"no reader id", -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zk::log::Capture log;
        EvDebug debug;
        std::map<int, AMStreamReaderInfo> readers;
        if (c.namedByARow) readers[c.asked].storagePolicyId = 10;
        addMissingReader(debug, "AMTest::getStreamReaderInfo", {kJob, 1, 0, c.asked, 0, false}, kShape, readers);
        ASSERT_EQ(readers.size(), c.added || c.namedByARow ? 1u : 0u);
        EXPECT_EQ(log.lines().size(), c.added ? 1u : 0u);
        if (c.namedByARow) {
            EXPECT_EQ(readers.at(c.asked).storagePolicyId, 10);  // the row's record stays as it was
        }
        if (!c.added) continue;
        const AMStreamReaderInfo& reader = readers.at(c.asked);
        EXPECT_EQ(reader.streamReaderId, c.asked);
        EXPECT_EQ(reader.jobId, kJob);
        EXPECT_EQ(reader.opType, 26);
        EXPECT_EQ(reader.quadrelId, 2);
    }
}

}  // namespace
