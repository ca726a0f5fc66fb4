// The replication handler's reader look-up procedure: its rows of each reader
// and destination copy, filtered by policy, copy, reader and reservation. The
// records the handler makes of them are checked by the typed tests of the
// stream readers.
#include <string>

#include "Db/Proc/AMChunkReplicateGetReaders.h"
#include "tests/chunkhandlers/readers/ReadersKit.h"

namespace replicatetest {
namespace {

// A reader with destination copies 11 and 12 reserved in full (1), one not
// reserved yet (2), and one whose destination stream is not reserved (3).
class ReaderInfo : public ReadersTest {
protected:
    ReaderInfo() {
        copy(12, kSyncCopy, kPrimary);
        readerRow(1);
        readerRow(1, 12);
        reserveReader(1, 70, 71);
        readerRow(2);
        readerRow(3);
        reserveReader(3, 5, 0);
    }

    // "reader:destination" of every row the procedure gives.
    std::string procedureRows(int policy, int copyId, int readerId, int status) {
        AMChunkReplicateGetReaders procedure(nullptr);
        procedure.setValues(kAuxCopyJob, policy, copyId, readerId, status, 0);
        std::string rows;
        int fetched = 0;
        while (getNextRow(procedure, &fetched, -1, 0) == 0)
            rows += (rows.empty() ? "" : ",") + std::to_string(procedure.getDataPtr()->o_StreamReaderId) + ":" +
                    std::to_string(procedure.getDataPtr()->o_DestCopyId);
        return rows;
    }
};

TEST_F(ReaderInfo, TheProcedureFiltersByPolicyCopyReaderAndReservation) {
    struct Case {
        int policy, copyId, readerId, status;
        const char* rows;
    } const cases[] = {
        {0, 0, 0, 0, "1:11,1:12,2:11,3:11"}, {0, 0, 0, 1, "1:11,1:12,3:11"}, {kPolicy, 0, 0, 0, "1:11,1:12,2:11,3:11"},
        {2, 0, 0, 0, ""},                    {0, 12, 0, 0, "1:12"},          {0, 0, 3, 0, "3:11"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(procedureRows(c.policy, c.copyId, c.readerId, c.status), c.rows)
            << c.policy << " " << c.copyId << " " << c.readerId << " " << c.status;
}

}  // namespace
}  // namespace replicatetest
