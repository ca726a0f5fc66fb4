// The flags, valid flag and backup level that a creation request makes.
#include <gtest/gtest.h>

#include "service/archfilecreation/CreationRules.h"

namespace {

using namespace amhx::archfilecreation;

TEST(CreationRules, RequestBitsByReleaseApplicationTypeAndVersion) {
    // Each row gives the inputs first, then the two flag words expected from them. The numbering
    // differs between request and result: request bit 0x2 becomes file flag 0x1, while request bit
    // 0x1 becomes copy flag 0x1.
    struct Case {
        uint64_t flags, copyFlags, appTypeId;
        int clientStatus, releaseId;
        bool version110;
        int32_t fileFlags, copyRowFlags;
    };
    // The release decides where some bits go. Request bit 0x10 gives file flag 0x8 at release 14
    // but copy flags 0x14 at 13; copy bit 0x10 gives 0x14 at 14 and nothing at 13.
    const Case cases[] = {
        {0x1, 0, 0, 0, 14, true, 0, 0x1},
        {0x2, 0, 0, 0, 14, true, 0x1, 0},
        {0x8, 0, 0, 0, 14, true, 0x2, 0},
        {0x10, 0, 0, 0, 14, true, 0x8, 0},
        {0x10, 0, 0, 0, 13, true, 0, 0x14},
        {0x20 | 0x40 | 0x80 | 0x100, 0, 0, 0, 14, true, 0x200 | 0x400 | 0x800 | 0x1000, 0},
        {0x20 | 0x40 | 0x80 | 0x100, 0, 0, 0, 13, true, 0, 0},
        {0x200, 0, 0, 0, 13, true, 0x200, 0},
        {0x800, 0, 5, 0, 14, true, 0x40000, 0},
        {0x800, 0, 6, 0, 14, true, 0, 0},
        {0x1000, 0, 0, 0, 13, true, 0x20000, 0},
        {0x40000, 0, 0, 0, 13, true, 0x40000, 0},
        {0x200000, 0, 0, 0, 14, true, 0x200000, 0},
        {0x200000, 0, 0, 0, 14, false, 0, 0},
        {0x10000000, 0, 104, 0, 14, true, 0x10000000, 0},
        {0x10000000, 0, 103, 0, 14, true, 0, 0},
        {0, 0x10, 0, 0, 14, true, 0, 0x14},
        {0, 0x10, 0, 0, 13, true, 0, 0},
        {0, 0x4000, 0, 0, 13, true, 0, 0x4000},
        {0, 0x4000, 0, 0, 13, false, 0, 0},
        {0, 0, 0, 0x10000000, 14, true, 0x208000, 0},
        {0, 0, 0, 0x200000, 14, true, 0, 0},
        {0, 0, 0, 0, -1, true, 0, 0},  // a negative release is an old one
        {0x10, 0, 0, 0, -1, true, 0, 0x14},
        // Bit 0x1 of the request, of its copy flags and of the client's status
        // sets no flag of application types 5 and 104, nor of the copy.
        {0x1, 0x1, 5, 0x1, 14, true, 0, 0x1},
        {0x1, 0x1, 104, 0x1, 14, true, 0, 0x1},
    };
    for (const Case& c : cases) {
        // The trace omits application type, client status and version, so the two 0x200000 rows
        // print alike and only the expected value tells them apart.
        SCOPED_TRACE(testing::Message() << std::hex << "flags 0x" << c.flags << " copyFlags 0x" << c.copyFlags
                                        << std::dec << " release " << c.releaseId);
        const CreationFlags out =
            creationFlags({c.flags, c.copyFlags, c.appTypeId, c.clientStatus, c.releaseId, c.version110});
        EXPECT_EQ(out.archFile, c.fileFlags);
        EXPECT_EQ(out.archFileCopy, c.copyRowFlags);
    }
}

TEST(CreationRules, KeysValidFlagAndLevel) {
    for (uint64_t type : {2, 5, 6, 7, 9, 33, 35}) EXPECT_TRUE(isNoKeyFileType(type)) << type;
    for (uint64_t type : {1, 36, 4}) EXPECT_FALSE(isNoKeyFileType(type)) << type;
    // Types 6 and 7 separate the two predicates: they are no-key file types but not no-key
    // allocation types.
    for (uint64_t type : {2, 5, 9, 33, 35}) EXPECT_TRUE(isNoKeyAllocationType(type)) << type;
    for (uint64_t type : {0, 1, 6, 7, 36}) EXPECT_FALSE(isNoKeyAllocationType(type)) << type;

    // A requested 0 survives only for these application types; for others, such as 4 or 0, it
    // becomes 1. A nonzero request is kept, as 5 is for type 135.
    for (int appType : {2, 3, 5, 22, 23, 37, 61, 62, 79, 80, 103, 128, 135})
        EXPECT_EQ(validFlagFor(0, appType), 0u) << appType;  // kept for a type of the set
    EXPECT_EQ(validFlagFor(5, 135), 5u);
    EXPECT_EQ(validFlagFor(0, 4), 1u);
    EXPECT_EQ(validFlagFor(1, 4), 1u);
    EXPECT_EQ(validFlagFor(0, 0), 1u);

    struct Level {
        uint64_t requested, fileType;
        int sent;
    };
    // Levels 64, 128, 1024 and 0x8000 are sent as 1, while 2 and 4 pass unchanged. File type 33
    // turns a requested 1 into 2. The last row is 64 with bit 32 set and still gives 1, so that
    // high bit must not change the mapping.
    for (const Level& l : {Level{1, 1, 1}, Level{64, 1, 1}, Level{128, 1, 1}, Level{1024, 1, 1}, Level{0x8000, 1, 1},
                           Level{2, 1, 2}, Level{4, 1, 4}, Level{1, 33, 2}, Level{0x100000040, 1, 1}})
        EXPECT_EQ(mappedBackupLevel(l.requested, l.fileType), l.sent) << l.requested << " type " << l.fileType;
}

}  // namespace
