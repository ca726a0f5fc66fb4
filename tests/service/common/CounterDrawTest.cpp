/*
 * Draws values from NBCounter rows, one at a time or as a block, and checks both the value handed
 * out and the row left behind. A row keeps the next value to give, split into a high half next_h
 * and a low half next_l, so a draw returns the stored value and moves the row on. Tests seed a row
 * or let the first draw create it, then draw, then read the row back through catalog. A failed
 * draw returns 0 and leaves its reason in the error argument, with a text when one is asked for.
 */
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "service/common/NBCounterDraw.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

class CounterDrawTest : public commontest::CommonTest {};

TEST_F(CounterDrawTest, ConcurrentDrawsNeverRepeatAValue) {
    constexpr int kThreads = 4, kDraws = 15;
    std::vector<std::vector<long long>> drawn(kThreads);
    std::vector<std::thread> threads;
    // The outer vector has its full size before a thread starts, and each thread appends only to
    // its own list, so the lists need no lock.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kDraws; ++i) {
                int error = 0;
                drawn[t].push_back(amhx::common::nbCounterNextCount(&error, "FileID_Counter"));
            }
        });
    // The lists may be read only after every thread has ended.
    for (auto& thread : threads) thread.join();
    std::set<long long> values;
    for (const auto& list : drawn)
        for (long long value : list) {
            EXPECT_GT(value, 0);
            values.insert(value);
        }
    // The set drops duplicates: 4 threads with 15 draws give 60 entries only if no value came
    // twice.
    EXPECT_EQ(values.size(), size_t{kThreads * kDraws});
    // The counter had no row, so it starts at 1; 60 draws hand out 1 to 60 and leave 61 as the
    // next value.
    EXPECT_EQ(catalog.scalar("SELECT next_l FROM NBCounter WHERE name = 'FileID_Counter'"), kThreads * kDraws + 1);
}

TEST_F(CounterDrawTest, ValuesCarryIntoTheHighHalf) {
    // A low half of -1 has the bits 0xFFFFFFFF, so the next step overflows it and must add one to
    // next_h.
    sql("INSERT INTO NBCounter (id, name, next_h, next_l) VALUES (1, 'Chunk_Counter', 0, -1)");
    int error = 0;
    EXPECT_EQ(amhx::common::nbCounterNextCount(&error, "Chunk_Counter"), 0xFFFFFFFFLL);
    EXPECT_EQ(amhx::common::nbCounterNextCount(&error, "Chunk_Counter"), 0x100000000LL);
    EXPECT_EQ(catalog.scalar("SELECT next_h FROM NBCounter WHERE name = 'Chunk_Counter'"), 1);
}

TEST_F(CounterDrawTest, EachCounterAdvancesAlone) {
    sql("INSERT INTO NBCounter (id, name, next_h, next_l) VALUES (1, 'Chunk_Counter', 0, 41),"
        " (2, 'FileID_Counter', 0, 7)");
    int error = 0;
    EXPECT_EQ(amhx::common::nbCounterNextCount(&error, "FileID_Counter"), 7);
    EXPECT_EQ(amhx::common::nbCounterNextCount(&error, "Chunk_Counter"), 41);
    EXPECT_EQ(amhx::common::nbCounterNextCount(&error, "FileID_Counter"), 8);
    EXPECT_EQ(catalog.scalar("SELECT next_l FROM NBCounter WHERE name = 'Chunk_Counter'"), 42);
}

// A block of values: the counter moves past all of them, carrying into its high half.
TEST_F(CounterDrawTest, ABlockAdvancesTheCounterPastAllItsValues) {
    // -2 is 0xFFFFFFFE in the low half: the block of five runs to 0x100000002, and the next single
    // draw gives 0x100000003.
    sql("INSERT INTO NBCounter (id, name, next_h, next_l) VALUES (1, 'Chunk_Counter', 0, -2)");
    int error = 0;
    EXPECT_EQ(amhx::common::nbCounterNextCounts(&error, "Chunk_Counter", 5), 0xFFFFFFFELL);
    EXPECT_EQ(amhx::common::nbCounterNextCount(&error, "Chunk_Counter"), 0x100000003LL);
    EXPECT_EQ(amhx::common::nbCounterNextCounts(&error, "FileID_Counter", 3), 1);  // a new row
    EXPECT_EQ(amhx::common::nbCounterNextCount(&error, "FileID_Counter"), 4);
    std::string text;
    // A block of no values is a bad call rather than an empty success, and the counter stays at 5.
    EXPECT_EQ(amhx::common::nbCounterNextCounts(&error, "FileID_Counter", 0, &text), 0);
    EXPECT_EQ(error, zk::db::DB_BAD_CALL);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(catalog.scalar("SELECT next_l FROM NBCounter WHERE name = 'FileID_Counter'"), 5);
}

// Counter names hold 18 characters: a longer one would be stored cut and never found again by its full name.
TEST_F(CounterDrawTest, ANameLongerThanItsColumnDrawsNothing) {
    int error = 0;
    EXPECT_EQ(amhx::common::nbCounterNextCount(&error, "Counter_of_18_char"), 1);
    // Getting 2 here shows that the row was found again by its full 18-character name.
    EXPECT_EQ(amhx::common::nbCounterNextCount(&error, "Counter_of_18_char"), 2);
    EXPECT_EQ(amhx::common::nbCounterNextCount(&error, "Counter_of_19_chars"), 0);
    EXPECT_EQ(error, zk::db::DB_TEXT_TOO_LONG);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM NBCounter"), 1);
}

TEST_F(CounterDrawTest, AFailedStartDrawsNothingAndSaysWhy) {
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 1025);
    int error = 0;
    std::string text;
    EXPECT_EQ(amhx::common::nbCounterNextCount(&error, "FileID_Counter", &text), 0);
    EXPECT_EQ(error, 1025);
    EXPECT_EQ(text, "injected fault at transaction start");  // the start's own reason
    // The failed draw used up no value: the first one handed out is still 1.
    EXPECT_EQ(amhx::common::nbCounterNextCount(&error, "FileID_Counter"), 1);
}

TEST_F(CounterDrawTest, AFailedCommitDrawsNothing) {
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 1025);
    int error = 0;
    std::string text;
    EXPECT_EQ(amhx::common::nbCounterNextCount(&error, "FileID_Counter", &text), 0);
    EXPECT_EQ(error, 1025);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(amhx::common::nbCounterNextCount(&error, "FileID_Counter"), 1);
    // A successful draw resets error, which still held 1025 from the failed one.
    EXPECT_EQ(error, 0);
}

}  // namespace
