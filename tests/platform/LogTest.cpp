/*
 * Checks how log lines and events are formed, limited and stored. Lines go through EvDebug or
 * log_error, and events collect their arguments with << before they are sent or turned into text.
 * The fixture offers two views of the result: a capture in memory and the files in the test's own
 * log folder. Comparing the two tells a line that was never formed from one that was formed but
 * kept out of the file. Settings a test needs are set before its log is initialized or first used.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/log/EvDebug.h"
#include "platform/log/EvEvent.h"
#include "platform/log/EvMessageContainer.h"
#include "platform/log/LogCapture.h"
#include "platform/log/LogLineFormat.h"
#include "platform/log/log_error.h"
#include "platform/seams/Seams.h"
#include "platform/settings/Settings.h"

namespace fs = std::filesystem;

namespace {

// Each test logs into a folder of its own, with the settings cleared.
class LogTest : public ::testing::Test {
protected:
    // The folder name joins the process id and the test name, so parallel runs do not meet. A
    // folder left by an earlier process with the same id is removed first. It is not created here;
    // a test that needs it beforehand makes it.
    void SetUp() override {
        zk::settings::clear();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() / ("zk_log_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(m_dir);
        zk::settings::set("Logging", "LOG_DIR", m_dir.string());
    }
    void TearDown() override {
        zk::settings::clear();
        fs::remove_all(m_dir);
    }
    // A missing file reads as empty text, so a check that something is absent passes for a missing
    // file too.
    std::string fileText(const std::string& name) const {
        std::ifstream in(m_dir / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path m_dir;
    // Built with the fixture, so it is in place before the test body logs its first line.
    zk::log::Capture m_capture;
};

// Builds a text from byte values, zeros included, which a plain C string literal would cut short.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

}  // namespace

TEST_F(LogTest, LinesCarryTagAndJobAndReachFileAndCapture) {
    EvDebug log;
    // With an empty name the log is called after the id: archmgr_ and eight hex digits.
    log.initialize(0x10D0CF6A, 0, false, "");
    log.Debug("dumpPerfResultToLog", "%s\t%d", "ZKA_LIST60_REQ", 3);
    // The job id does not fit in 32 bits, so a narrowing on its way to the line would show.
    log.DebugJob("AMHX::createArchFile", 1234567890123LL, "job line");
    auto lines = m_capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].log, "archmgr_10D0CF6A");
    EXPECT_EQ(lines[0].tag, "dumpPerfResultToLog");
    EXPECT_EQ(lines[0].text, "ZKA_LIST60_REQ\t3");
    EXPECT_EQ(lines[1].jobId, 1234567890123LL);
    std::string file = fileText("archmgr_10D0CF6A.log");
    // On file the tag stands before the text with one blank between, and a job line has its id
    // before the tag. The searches skip whatever precedes these.
    EXPECT_NE(file.find("dumpPerfResultToLog ZKA_LIST60_REQ\t3\n"), std::string::npos);
    EXPECT_NE(file.find(" 1234567890123 AMHX::createArchFile job line\n"), std::string::npos);
}

TEST_F(LogTest, LevelledLinesFollowTheDebugLevel) {
    zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", "3");
    zk::settings::resetOnceValues();
    EvDebug log;
    // The level is inclusive: with 3 set, a line of level 3 is written and one of level 4 is not.
    log.DebugLvl("tag", 3, "shown");
    log.DebugLvl("tag", 4, "hidden");
    EXPECT_TRUE(m_capture.contains("shown"));
    EXPECT_FALSE(m_capture.contains("hidden"));
}

TEST_F(LogTest, FilesRotateToTheMaximumNumberOfVersions) {
    // The limit is 1 KB and each line below takes over 600 bytes, so no two of them fit in one
    // file and each new one forces a rotation.
    zk::settings::set("Logging", "LOG_FILE_MAX_KB", "1");
    EvDebug log;
    // The count belongs to a log name, so a call made before initialize has nothing to attach to.
    log.setDefaultMaxVersion(2);
    EXPECT_EQ(log.maxVersions(), EvDebug::kDefaultMaxVersions) << "ignored before initialize";
    log.initialize(0, 0, false, "rotating");
    log.setDefaultMaxVersion(3);
    EvDebug other;  // a second log of the same name shares the file
    other.initialize(0, 0, false, "rotating");
    EXPECT_EQ(other.maxVersions(), 3) << "remembered for the name";
    std::string filler(600, 'x');
    // Ten long lines go through three files. The last one, number 9, ends in rotating.log, where
    // the short marker still fits; number 8 is in .1 and older lines that no longer have a place
    // are dropped.
    for (int i = 0; i < 10; ++i) log.Debug("t", "%d %s", i, filler.c_str());
    other.Debug("t", "marker");
    EXPECT_TRUE(fs::exists(m_dir / "rotating.log"));
    EXPECT_TRUE(fs::exists(m_dir / "rotating.log.1"));
    EXPECT_TRUE(fs::exists(m_dir / "rotating.log.2"));
    // A maximum of three counts the current file too, so the highest suffix is .2.
    EXPECT_FALSE(fs::exists(m_dir / "rotating.log.3"));
    EXPECT_LE(fs::file_size(m_dir / "rotating.log"), 1024u);
    EXPECT_NE(fileText("rotating.log").find("marker"), std::string::npos);
    EXPECT_NE(fileText("rotating.log.1").find("8 xxx"), std::string::npos);
}

TEST_F(LogTest, AFileRemovedUnderAnOpenLogIsCreatedAgainWithinASecond) {
    uint64_t micros = 1'000'000'000;
    // The fake clock reads the local variable by reference, so it must be reset before this
    // function ends.
    zk::seams::setMonotonicMicros([&] { return micros; });
    EvDebug log;
    log.initialize(0, 0, false, "removed");
    log.Debug("t", "first");
    fs::remove(m_dir / "removed.log");
    // Exactly one second passes on the fake clock, which must be enough for the log to notice that
    // its file is gone. No real waiting is needed.
    micros += 1'000'000;
    log.Debug("t", "second");
    zk::seams::resetAll();
    EXPECT_NE(fileText("removed.log").find("second"), std::string::npos);
}

TEST_F(LogTest, ALinkPlantedAsTheLogFileIsNotFollowed) {
    fs::create_directories(m_dir);
    // The link leads to a file with known content, so a line written through it would show there.
    std::ofstream(m_dir / "victim") << "kept\n";
    fs::create_symlink(m_dir / "victim", m_dir / "planted.log");
    EvDebug log;
    log.initialize(0, 0, false, "planted");
    log.Debug("t", "line");
    // The refused file does not lose the line altogether: the capture still gets it.
    EXPECT_TRUE(m_capture.contains("line"));
    EXPECT_EQ(fileText("victim"), "kept\n");
}

TEST_F(LogTest, EventArgumentsHaveTheirKindsInLittleEndianOrder) {
    EvEvent event;
    event << 1 << 2UL << "x";
    // The queue goes on over several statements, so this value and the next follow the three
    // above.
    event << 0x01020304 << static_cast<long long>(-2);
    auto args = event.pendingArgs();
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[0].kind, 5);
    EXPECT_EQ(args[1].kind, 10);
    EXPECT_EQ(args[2].kind, 11);
    EXPECT_EQ(args[2].bytes, "x");
    EXPECT_EQ(args[1].bytes, bytes({2, 0, 0, 0, 0, 0, 0, 0}));
    // The lowest byte comes first: 0x01020304 is stored as 4, 3, 2, 1.
    EXPECT_EQ(args[3].bytes, bytes({4, 3, 2, 1}));
    EXPECT_EQ(args[4].kind, 9);
    // In two's complement -2 is FE in the lowest byte and FF in the other seven. The text starts
    // as eight FE bytes, and replace turns positions 1 to 7 into FF.
    EXPECT_EQ(args[4].bytes, std::string(8, '\xFE').replace(1, 7, 7, '\xFF'));

    // Sending hands the pending arguments over to the event and empties the queue, so the next
    // event starts with none.
    event.CriticalEvent(0x0D0000B1, 77, 256);
    EXPECT_TRUE(event.pendingArgs().empty());
    auto events = m_capture.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].severity, "Critical");
    EXPECT_EQ(events[0].messageId, 0x0D0000B1);
    EXPECT_EQ(events[0].jobId, 77);
    EXPECT_EQ(events[0].flags, 256);
    EXPECT_EQ(events[0].args.size(), 5u);
}

// Numbers read back with their sign and width; an id without a text of ours
// reads as its number; a missing argument is left out.
TEST_F(LogTest, EventTextsTakeTheirArgumentsByPosition) {
    char text[128];
    EvEvent event;
    // The middle value is the largest of 64 unsigned bits; read as signed it would print as -1.
    event << -42 << 18446744073709551615UL << static_cast<long long>(-3);
    ASSERT_EQ(event.formatMessage(0x5500059B, text, sizeof text), 0);
    EXPECT_STREQ(text, "Agent: -42, Backup Set: 18446744073709551615, Subclient: -3");
    // The call before used up the arguments, so this text has none left and ends after its label.
    ASSERT_EQ(event.formatMessage(0x5500059C, text, sizeof text), 0);
    EXPECT_STREQ(text, "Client: ");
    event << "ignored";
    // An id without a text has no place for the argument, yet the argument is dropped and cannot
    // slip into a later message.
    ASSERT_EQ(event.formatMessage(0x0D0000B1, text, sizeof text), 0);
    EXPECT_STREQ(text, "Event message [0x0D0000B1]");
    EXPECT_TRUE(event.pendingArgs().empty());
}

TEST_F(LogTest, MessageContainerClearsArgumentsOnlyWhenAsked) {
    EvMessageContainer container;
    EXPECT_EQ(container.GetMessageID(), 0);
    container << "client" << 42 << 7LL;
    ASSERT_EQ(container.arguments().size(), 3u);
    EXPECT_EQ(container.arguments()[0].kind, 11);
    EXPECT_EQ(container.arguments()[1].kind, 5);
    // A long long has kind 7 here but kind 9 in EvEvent, so kinds of the two classes must not be
    // mixed.
    EXPECT_EQ(container.arguments()[2].kind, 7);
    // The second argument decides about clearing: false sets the id and keeps the three arguments,
    // true drops them.
    container.SetMessageID(0x0D00006E, false);
    EXPECT_EQ(container.arguments().size(), 3u);
    container.SetMessageID(0xD00003F, true);
    EXPECT_EQ(container.GetMessageID(), 0xD00003F);
    EXPECT_TRUE(container.arguments().empty());
    container << "again";
    // Clear resets both the id and the arguments.
    container.Clear();
    EXPECT_EQ(container.GetMessageID(), 0);
    EXPECT_TRUE(container.arguments().empty());
}

TEST_F(LogTest, LogErrorWritesToTheErrorLog) {
    log_error("include/Db/Tbl/archGroup.h", 42, "%s Constructor [0x%08x], caught an exception", "ArchGroup", 0x10u);
    auto lines = m_capture.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().log, "archmgr_errors");
    // The search starts at the bare file name, so it holds with or without folders in front. The
    // width of eight pads 0x10 to 00000010.
    EXPECT_NE(lines.back().text.find("archGroup.h:42 ArchGroup Constructor [0x00000010], caught an exception"),
              std::string::npos);
}

TEST_F(LogTest, ControlCharactersOfValuesAreEscapedAndTheFormatKept) {
    EvDebug log;
    log.initialize(0, 0, false, "escaped");
    // The value holds a line break followed by what looks like the start of another entry.
    // Escaped, it stays part of this one line.
    log.Debug("t", "%s", "name\n12345 0 01/01 00:00:00 0 forged");
    // Width applies before escaping: the tab is one character, padded to three with two blanks,
    // and only then becomes a backslash and a t.
    log.Debug("t", "[%s|%c|%3s|%-4d]", "a\rb\x1b\x7f", '\n', "\t", 5);
    // A tab in the format is kept, while the tab passed as a value above was escaped.
    log.Debug("t", "%d\t%s", 7, "plain");
    log.Error("t", "%s", "x\ny");
    auto lines = m_capture.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "name\\n12345 0 01/01 00:00:00 0 forged");
    EXPECT_EQ(lines[1].text, "[a\\rb\\x1b\\x7f|\\n|  \\t|5   ]");
    EXPECT_EQ(lines[2].text, "7\tplain");
    EXPECT_EQ(lines[3].text, "ERROR: x\\ny");
    std::string file = fileText("escaped.log");
    // Four calls give four line breaks, so no value added a line to the file.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 4);
}

TEST_F(LogTest, ConversionsPrintAsPrintfDoes) {
    EvDebug log;
    log.initialize(0, 0, false, "conversions");
    log.Debug("t", "%d %i %u %ld %lu %lld %llu", -1, 2, 3u, -4L, 5UL, -6LL, 18446744073709551615ULL);
    log.Debug("t", "%hd %hu %hhd %hhu %zu %jd", short{-2}, static_cast<unsigned short>(65535),
              static_cast<signed char>(-3), static_cast<unsigned char>(200), size_t{9}, intmax_t{-10});
    // The precision in %5.1s cuts "ab" to "a", and the width then pads it to five characters.
    log.Debug("t", "%5d|%-3u|%03d|%+d|%x|%X|%o|%.2f|%5.1s|%%|%ls", 1, 2u, 3, 4, 255u, 255u, 8u, 1.5, "ab", L"w");
    // Stars take their numbers; %n writes nothing into the caller's memory; an
    // unknown conversion stands as written; a value longer than the line's
    // first buffer is printed whole.
    int untouched = 5;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
    // The stars take 4 and 2 as width and precision. %n uses up its pointer but prints nothing,
    // and %y uses up no argument, so 3 goes to the %d after it. The last number gets 139 blanks
    // before its 9.
    log.Debug("t", "%*d|%.*f|%n|%y|%d|%140d", 4, 7, 2, 0.5, &untouched, 3, 9);
#pragma GCC diagnostic pop
    EXPECT_EQ(untouched, 5);
    auto lines = m_capture.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].text, "   7|0.50||%y|3|" + std::string(139, ' ') + "9");
    EXPECT_EQ(lines[0].text, "-1 2 3 -4 5 -6 18446744073709551615");
    EXPECT_EQ(lines[1].text, "-2 65535 -3 200 9 -10");
    EXPECT_EQ(lines[2].text, "    1|2  |003|+4|ff|FF|10|1.50|    a|%|w");
}

TEST_F(LogTest, ARequestLogIsNamedAfterItsIdInHex) {
    EvDebug log;
    // The leading zero must stay, so that the id always fills eight digits.
    log.initialize(0x0A1B2C3D, 0, false, "");
    log.Debug("t", "x");
    auto lines = m_capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].log, "archmgr_0A1B2C3D");
}

TEST_F(LogTest, LongLinesAreCutAndFilesKeepTheirLimit) {
    zk::settings::set("Logging", "LOG_FILE_MAX_KB", "8");
    EvDebug log;
    log.initialize(0, 0, false, "long");
    // One mebibyte of text, far beyond both the line limit and the 8 KB file limit.
    const std::string name(1 << 20, 'n');
    log.Debug("t", "name [%s] end", name.c_str());
    auto lines = m_capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    // The mark at the end counts towards the limit; it is not added on top.
    EXPECT_EQ(lines[0].text.size(), zk::log::kMaxLogLineBytes);
    EXPECT_TRUE(lines[0].text.ends_with(zk::log::kLineCutMark));
    // With the line above, four cut lines are logged. Each file must end in a whole cut line with
    // its break, so rotation happens between lines and never inside one.
    for (int i = 0; i < 3; ++i) log.Debug("t", "%s", name.c_str());
    for (const char* file : {"long.log", "long.log.1", "long.log.2"}) {
        ASSERT_TRUE(fs::exists(m_dir / file)) << file;
        EXPECT_LE(fs::file_size(m_dir / file), 8u * 1024) << file;
        EXPECT_TRUE(fileText(file).ends_with(std::string(zk::log::kLineCutMark) + "\n")) << file;
    }
}

// What another user could put in the log's place: a FIFO (which would block
// the writer for good), a file of theirs, a folder they may write to.
TEST_F(LogTest, OnlyARegularFileOfOursInAFolderClosedToOthersIsWritten) {
    // Each case puts one obstacle at or around the path of the log before the log is opened.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
    };
    const Case cases[] = {
        {"fifo", [](const fs::path& log) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
        {"file of another user",
         [](const fs::path& log) {
             std::ofstream(log) << "theirs\n";
             // Only root can give a file away; for others this case is skipped below.
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(log.c_str(), 4321, 4321), 0);
             }
         }},
        {"folder others may write to", [](const fs::path& log) { fs::permissions(log.parent_path(), fs::perms::all); }},
    };
    for (const Case& c : cases) {
        if (std::string(c.name) == "file of another user" && ::geteuid() != 0) continue;  // needs chown
        // The folder is rebuilt for each case, since the one before may have left it open to
        // others. It is closed again so that only the planted obstacle can cause the refusal.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::permissions(m_dir, fs::perms::owner_all);
        const fs::path file = m_dir / "planted.log";
        c.plant(file);
        const bool fifo = fs::is_fifo(file);
        // Opening a FIFO for writing without blocking fails when nobody reads it. This reader
        // removes that cause, so only a check of the file type can keep the line out.
        int reader = fifo ? ::open(file.c_str(), O_RDONLY | O_NONBLOCK) : -1;  // lets a writer's open succeed
        EvDebug log;
        log.initialize(0, 0, false, "planted");
        log.Debug("t", "secret line");
        EXPECT_TRUE(m_capture.contains("secret line")) << c.name;
        if (fifo) {
            char buffer[64] = {};
            // Nothing may arrive: read gives 0 when no writer has it open and -1 when one does but
            // sent nothing. The spare zero byte ends the text if it has to be printed.
            EXPECT_LE(::read(reader, buffer, sizeof buffer - 1), 0) << buffer;
            ::close(reader);
        } else {
            EXPECT_EQ(fileText("planted.log").find("secret line"), std::string::npos) << c.name;
        }
    }
}

TEST_F(LogTest, TheLogFolderIsMadePrivate) {
    EvDebug log;
    log.initialize(0, 0, false, "private");
    log.Debug("t", "line");
    // SetUp removed the folder, so the log made it itself: 0700 for the folder and 0600 for the
    // file.
    EXPECT_EQ(fs::status(m_dir).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(m_dir / "private.log").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(ProcessNameTest, TheHostsNameReplacesTheProgramsAndEarlierNamesStayReadable) {
    std::string program = EvDebug::getProcessName();
    // The name is kept for the whole process, so this check holds only while nothing has set
    // another name before.
    EXPECT_EQ(program, "platform_tests");
    EvDebug::setProcessName("zkd");
    const char* first = EvDebug::getProcessName();
    EXPECT_STREQ(first, "zkd");
    EvDebug::setProcessName("RuderAdurare");
    EXPECT_STREQ(EvDebug::getProcessName(), "RuderAdurare");
    // The pointer handed out earlier still reads the old name, so a caller may keep it across a
    // change.
    EXPECT_STREQ(first, "zkd");
}
