// How the data that the catalogue skipped is reported once every copy is
// selected: events of at most ten job ids, the debug lines and the pending
// reason that stays.
#include "tests/chunkhandlers/selection/SelectionKit.h"

namespace selectiontest {
namespace {

// Drives the selection handler over two destination copies while a scripted procedure body answers
// in place of the catalogue, then compares the events, the pending reason and the debug lines. The
// skipped data of a case travels from its runs through g_runs and scriptedSelection into the
// handler's select call, and comes back out through events(), pendingReason() and the log capture.
// Since g_runs and the capture outlive a single case, both have to be set up again before each
// selection. Copy ids 20 and 30 show up in the expected texts as copy20 and copy30.
constexpr int kCopyA = 20, kCopyB = 30;

// "1,2,...,n"
std::string ids(int from, int to) {
    // Both ends are included, so ids(11, 11) gives "11" and ids(1, 3) gives "1,2,3"; a range whose
    // start lies above its end gives an empty text.
    std::string text;
    // The text is still empty only for the first id, which is why no comma leads the list.
    for (int id = from; id <= to; ++id) text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

// Registers both copies on the handler before a test starts. CopiesReportInCopyIdOrder uses that
// handler as it is, while ReportsByReason replaces it for each case and has to register the copies
// again.
class SkippedDataReport : public SelectionTest {
protected:
    SkippedDataReport() {
        handler->destCopy(kCopyA);
        handler->destCopy(kCopyB);
    }
};

// Takes each reason through one full selection. The second number of a scripted entry picks the
// reason, the text holds its ids and the last number is the deployment the entry belongs to: {2,
// 4, "5", 3} is reported as 0xD0000A1 with job 5 and deployment 3.
TEST_F(SkippedDataReport, ReportsByReason) {
    struct Case {
        const char* name;
        const char* procedure;
        // Consumed one run per selected copy, in the order of the copy list. A case with a single
        // run therefore gives skipped data to copy 20 alone, and copy 30 reports nothing.
        std::deque<ScriptedRun> runs;  // of copies A and B
        // Compared as a whole, so the order and the number of events count as much as their text.
        std::vector<std::string> events;
        // The reason left by the last report of the call; "0x0 " stands for none having been set.
        std::string pendingReason;
        // Each fragment only has to occur somewhere in the log; an empty list leaves the log of
        // that case unchecked.
        std::vector<std::string> lines;  // fragments
    };
    // Reports go by rising reason number, not by order of arrival: in the joined case reason 1
    // comes before reason 2 although its entries arrive later. Joining adds a comma only for a
    // text that isn't empty, so "11,12", "13" and "" become "11,12,13", whereas "" followed by
    // "14" becomes ",14". Splitting works on pieces and drops empty ones, which is why twenty ids
    // around a double comma still make two events of ten. Wording differs between the two
    // procedures for some reasons, so copy fragments exactly.
    const Case cases[] = {
        {"multiplexed jobs", kAtOnce, {{{{2, 2, "11,12", 2}}}}, {"Minor 0xD000086 11,12|SP1|copy20"},
         "0xD000086 11,12|SP1|copy20",
         {"Following jobs [11,12] have been skipped on copy [SP1/copy20] as they are multiplexed jobs."}},
        {"eleven multiplexed jobs", kAtOnce, {{{{2, 2, ids(1, 11), 2}}}},
         {"Minor 0xD000086 " + ids(1, 10) + "|SP1|copy20", "Minor 0xD000086 11|SP1|copy20"}, "0xD000085 SP1|copy20",
         {" Skipped following multiplexed jobs on copy  [SP1/copy20]:[11]"}},
        {"old chunks to be deleted", kAtOnce, {{{{2, 1, "5", 2}}}}, {"Minor 0xD00009C 5|SP1|copy20"},
         "0xD00009C 5|SP1|copy20",
         {"A few archive files in the following jobs [5] have been skipped on copy [SP1/copy20] as they are old "
          "chunks to be deleted."}},
        {"texts of one deployment and reason are joined", kAtOnce,
         {{{{2, 2, "11,12", 2}, {2, 2, "13", 2}, {2, 2, "", 2}, {2, 1, "", 2}, {2, 1, "14", 2}}}},
         {"Minor 0xD00009C ,14|SP1|copy20", "Minor 0xD000086 11,12,13|SP1|copy20"}, "0xD000086 11,12,13|SP1|copy20",
         {}},
        {"another deployment picked", kAtOnce, {{{{2, 4, "5", 3}}}}, {"Minor 0xD0000A1 5|3|SP1|copy20"},
         "0xD0000A2 SP1|copy20",
         {"Jobs [5] on the Quadrel [3] have been skipped on [SP1/copy20] since data from a different QuadrelId has "
          "been picked for auxiliary copy."}},
        {"a critical reason", kAtOnce, {{{{2, 7, "5", 2}}}}, {"Critical 0xD0000CF 5|SP1|copy20"},
         "0xD0000CF 5|SP1|copy20",
         {"Some jobs [5] have been skipped on copy [SP1/copy20] since maximum device streams configured on storage "
          "policy is one."}},
        {"eleven job ids of a critical reason", kAtOnce, {{{{2, 7, ids(1, 11), 2}}}},
         {"Critical 0xD0000CF " + ids(1, 10) + "|SP1|copy20", "Critical 0xD0000CF 11|SP1|copy20"},
         "0xD0000D0 SP1|copy20",
         {" Skipped some of the snap archive files because maximum device stream configured on policy is one. "
          "[SP1/copy20]:[11]"}},
        {"ten job ids go in one event", kAtOnce, {{{{2, 3, ids(1, 10), 2}}}},
         {"Minor 0xD00009E " + ids(1, 10) + "|SP1|copy20"}, "0xD00009E " + ids(1, 10) + "|SP1|copy20", {}},
        {"eleven job ids: events of ten and one, then the pending reason without ids", kAtOnce,
         {{{{2, 3, ids(1, 11), 2}}}},
         {"Minor 0xD00009E " + ids(1, 10) + "|SP1|copy20", "Minor 0xD00009E 11|SP1|copy20"}, "0xD00009D SP1|copy20",
         {" Skipped some of the archive files due to a running DDB. [SP1/copy20]:[" + ids(1, 10) + "]",
          " Skipped some of the archive files due to a running DDB. [SP1/copy20]:[11]"}},
        {"ids of a reason before do not stay in a chunked pending reason", kAtOnce,
         {{{{2, 2, "5", 2}, {2, 3, ids(1, 11), 2}}}},
         {"Minor 0xD000086 5|SP1|copy20", "Minor 0xD00009E " + ids(1, 10) + "|SP1|copy20",
          "Minor 0xD00009E 11|SP1|copy20"},
         "0xD00009D SP1|copy20", {}},
        {"twenty job ids and empty pieces give two events", kAtOnce, {{{{2, 1, ids(1, 10) + ",," + ids(11, 20), 2}}}},
         {"Minor 0xD00009C " + ids(1, 10) + "|SP1|copy20", "Minor 0xD00009C " + ids(11, 20) + "|SP1|copy20"},
         "0xD00009B SP1|copy20", {}},
        {"chunks of another deployment carry it", kAtOnce, {{{{2, 4, ids(1, 11), 3}}}},
         {"Minor 0xD0000A1 " + ids(1, 10) + "|3|SP1|copy20", "Minor 0xD0000A1 11|3|SP1|copy20"},
         "0xD0000A2 SP1|copy20", {" Jobs have been skipped on the quadrel [3]. [SP1/copy20]:[11]"}},
        {"a store of several deployments stops the deployment's higher reasons", kAtOnce,
         {{{{2, 3, "8", 2}, {2, 5, "9", 2}, {2, 7, "10", 2}}}},
         {"Minor 0xD00009E 8|SP1|copy20", "Minor 0xD0000A3 SP1|copy20|2"}, "0xD0000A3 SP1|copy20|2",
         {"Auxcopy job has been skipped on copy [SP1/copy20] since there is data from multiple quadrels [2]. It is "
          "advised to create a new store."}},
        {"a store entry without text only lists its deployment", kAtOnce, {{{{2, 5, "", 2}}}}, {}, "0x0 ", {}},
        {"the list holds every deployment of the copy", kAtOnce, {{{{2, 5, "", 2}, {2, 5, "4", 3}}}},
         {"Minor 0xD0000A3 SP1|copy20|2,3"}, "0xD0000A3 SP1|copy20|2,3", {}},
        {"only the copy with store entries reports them; the last report stays", kAtOnce,
         {{{{2, 5, "4", 3}}}, {{{2, 2, "6", 2}}}},
         {"Minor 0xD0000A3 SP1|copy20|3", "Minor 0xD000086 6|SP1|copy30"}, "0xD000086 6|SP1|copy30", {}},
        {"an unknown reason is only logged", kAtOnce, {{{{2, 11, "4", 2}, {2, 0, "5", 2}}}}, {}, "0x0 ",
         {"No error code. This should not happen."}},
        {"chunked verification failures at once", kAtOnce, {{{{2, 6, ids(1, 11), 2}}}},
         {"Minor 0xD0000C0 " + ids(1, 10) + "|SP1|copy20", "Minor 0xD0000C0 11|SP1|copy20"}, "0xD0000CC SP1|copy20",
         {}},
        {"chunked verification failures in batches", kInBatches, {{{{2, 6, ids(1, 11), 2}}}},
         {"Minor 0xD0000C0 " + ids(1, 10) + "|SP1|copy20", "Minor 0xD0000C0 11|SP1|copy20"}, "0xD0000C0 SP1|copy20",
         {}},
        {"verification failures in batches", kInBatches, {{{{2, 6, "3", 2}}}}, {"Minor 0xD0000C0 3|SP1|copy20"},
         "0xD0000C0 3|SP1|copy20",
         {"Some jobs [^13] have been skipped on copy [^2SP1/^3copy20] since data verification failed on these jobs "
          "on source copy."}},
        {"forced encryption in batches", kInBatches, {{{{2, 8, "3", 2}}}}, {"Critical 0xD0000DB 3|SP1|copy20"},
         "0xD0000DB 3|SP1|copy20",
         {"Error: Jobs of client(s) [3] have been skipped on copy [SP1/copy20] since force encryption enabled on "
          "client(s) but copy is set to store plain text."}},
        {"eleven clients with forced encryption at once", kAtOnce, {{{{2, 8, ids(1, 11), 2}}}},
         {"Critical 0xD0000DB " + ids(1, 10) + "|SP1|copy20", "Critical 0xD0000DB 11|SP1|copy20"},
         "0xD0000DC SP1|copy20",
         {" Skipped jobs of client(s) which has force encryption enabled because copy is set to store plain text. "
          "[SP1/copy20]:[11]"}},
        {"eleven clients with forced encryption in batches", kInBatches, {{{{2, 8, ids(1, 11), 2}}}},
         {"Critical 0xD0000DB " + ids(1, 10) + "|SP1|copy20", "Critical 0xD0000DB 11|SP1|copy20"},
         "0xD0000DC SP1|copy20", {}},
        {"forced encryption at once", kAtOnce, {{{{2, 8, "3", 2}}}}, {"Critical 0xD0000DB 3|SP1|copy20"},
         "0xD0000DB 3|SP1|copy20",
         {"Error: Jobs of client(s) [3] have been skipped on copy [SP1/copy20] since force encryption is enabled on "
          "client(s) but copy is set to store plain text."}},
        {"snap copies of 7-Mode replication in batches", kInBatches, {{{{2, 9, "3", 2}}}},
         {"Critical 0xD0000DD 3|SP1|copy20"}, "0xD0000DD 3|SP1|copy20",
         {"OCUM (7-Mode) Replication are not supported, BacKSlasHnADVICE: Please create separate Storage Policy"}},
        {"eleven 7-Mode snap jobs at once", kAtOnce, {{{{2, 9, ids(1, 11), 2}}}},
         {"Critical 0xD0000DD " + ids(1, 10) + "|SP1|copy20", "Critical 0xD0000DD 11|SP1|copy20"},
         "0xD0000DE SP1|copy20", {}},
        {"eleven 7-Mode snap jobs in batches", kInBatches, {{{{2, 9, ids(1, 11), 2}}}},
         {"Critical 0xD0000DD " + ids(1, 10) + "|SP1|copy20", "Critical 0xD0000DD 11|SP1|copy20"},
         "0xD0000DE SP1|copy20", {}},
        {"snap copies of C-Mode replication", kAtOnce, {{{{2, 10, "3", 2}}}}, {"Critical 0xD0000DF 3|SP1|copy20"},
         "0xD0000DF 3|SP1|copy20",
         {"OCUM (C-Mode) Replication are not supported when data path media agent is below version 11.22"}},
        {"eleven C-Mode snap jobs", kAtOnce, {{{{2, 10, ids(1, 11), 2}}}},
         {"Critical 0xD0000DF " + ids(1, 10) + "|SP1|copy20", "Critical 0xD0000DF 11|SP1|copy20"},
         "0xD0000E0 SP1|copy20", {}},
        {"snap copies of 7-Mode replication at once", kAtOnce, {{{{2, 9, "3", 2}}}},
         {"Critical 0xD0000DD 3|SP1|copy20"}, "0xD0000DD 3|SP1|copy20",
         {"OCUM (7-Mode) Replication  are not supported, BacKSlasHnADVICE: Please create separate Storage Policy"}},
    };
    // Cases are independent of each other; everything that one could hand to the next is rebuilt
    // or cleared at the top of the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop because the cases alternate between kAtOnce and kInBatches, and
        // the scripted body has to answer for the procedure that the case will select with.
        zk::test::ProcedureStandIn standIn(c.procedure, &scriptedSelection);
        // A new handler keeps the previous case's pending reason out of this one. The cases that
        // expect "0x0 " depend on that, as they follow cases that do set a reason.
        handler = std::make_unique<SelectionHandler>();
        // The fixture's constructor registered the copies on the handler that was just replaced,
        // so the new one needs both again.
        handler->destCopy(kCopyA);
        handler->destCopy(kCopyB);
        // Without this, the events of earlier cases would precede the ones compared below, and an
        // old debug line could satisfy a fragment.
        capture.clear();
        g_runs = c.runs;
        // Skipped data does not make the selection fail: the call returns true for each reason,
        // the critical ones included.
        EXPECT_TRUE(select(c.procedure, {kCopyA, kCopyB}));
        EXPECT_EQ(events(), c.events);
        EXPECT_EQ(pendingReason(), c.pendingReason);
        for (const std::string& line : c.lines) EXPECT_TRUE(capture.contains(line)) << line;
        // Reasons are told through events and the pending reason only; the handler's error code
        // stays at 0 throughout.
        EXPECT_EQ(handler->getErrorCode(), 0);
    }
}

// Reports follow copy ids, not the order of the list; the events name the job.
TEST_F(SkippedDataReport, CopiesReportInCopyIdOrder) {
    zk::test::ProcedureStandIn standIn(kAtOnce, &scriptedSelection);
    // Runs follow the list passed to select, which names copy 30 first: job 6 goes to copy 30 and
    // job 7 to copy 20.
    g_runs = {{{{2, 2, "6", 2}}}, {{{2, 2, "7", 2}}}};
    EXPECT_TRUE(select(kAtOnce, {kCopyB, kCopyA}));
    // Job 7 of copy 20 is reported first although its run was the second one consumed. Requiring
    // exactly two events also keeps the loop below from passing on an empty list.
    EXPECT_EQ(events(), (std::vector<std::string>{"Minor 0xD000086 7|SP1|copy20", "Minor 0xD000086 6|SP1|copy30"}));
    for (const zk::log::Event& event : capture.events()) EXPECT_EQ(event.jobId, kAuxCopyJob);
}

}  // namespace
}  // namespace selectiontest
