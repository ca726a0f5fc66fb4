// The encryption mode, cipher and direct media access a new copy gets from
// the deployment's defaults (global parameters set, unset or invalid) and from
// the rules every copy's mode follows.
#include <functional>
#include <map>

#include "tests/service/policycreation/copies/CopiesTestKit.h"

namespace {

using copiestest::CopiesTest;

constexpr const char* kLock = "PreventChangesToEncryptionSettings";
constexpr const char* kPrimary = "DefaultEncryptionModeForPrimaryCopy";
constexpr const char* kSecondary = "DefaultEncryptionModeForSecondaryCopy";
constexpr const char* kCipher = "DefaultEncryptionForNewCopies";
constexpr const char* kDirect = "DefaultDirectMediaAccessForNewCopies";

// Mode bits inside the mask 0xF00000. The parameters in the table below are written in decimal:
// 1048576 would be kPlain, 4194304 is kCipherA, 8388608 is kFollowPrimary, and 12582912 is the
// last two together.
constexpr long long kPlain = 0x100000, kCipherA = 0x400000, kFollowPrimary = 0x800000;

// One row of the table: the surroundings and the request first, then what is expected. Rows are
// filled by position and may stop early, so a new field belongs at the end, or the existing rows
// shift.
struct Case {
    const char* name;
    std::map<std::string, std::string> params;
    std::function<void(CreateArchGroupCopyArgs_t&)> shape;  // null: a plain request
    bool secondary = false;  // a copy exists already
    int policyFlags = 0;
    unsigned status = 0;
    long long mode = 0;  // copy flags & 0xF00000
    bool directMedia = false;
    bool followsPrimary = false;  // extended flag 0x40000
    // The cipher expected in the row: "AES_256" gives 3 and 256, "AES_128" gives 3 and 128, and 0
    // with 0 means that no cipher was taken.
    int encType = 0, encKeyLen = 0;
};

// GoogleTest finds this overload by its name and uses it to show a failing case by its description
// instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class EncryptionDefaults : public CopiesTest, public ::testing::WithParamInterface<Case> {};

TEST_P(EncryptionDefaults, NewCopyGetsItsMode) {
    const Case& c = GetParam();
    sql("UPDATE archGroup SET flags = " + std::to_string(c.policyFlags));
    // Made before the parameters are set, so that the defaults of the case, which may be invalid,
    // act on the copy under test and not on this one.
    if (c.secondary) made(args("Primary"));
    for (const auto& [name, value] : c.params) param(name, value);
    CreateArchGroupCopyArgs_t a = args("Copy");
    // An empty std::function tests as false, and calling it would throw, so the plain requests
    // skip it.
    if (c.shape) c.shape(a);
    CreateArchGroupCopyRet_t ret;
    ASSERT_EQ(create(a, ret), c.status);
    if (c.status != 0) {
        EXPECT_EQ(count("archGroupCopy WHERE name = 'Copy'"), 0);
        // A refused creation has no row, so the column checks below would have nothing to read.
        return;
    }
    const long long flags = copyColumn(ret.archCopyId, "flags");
    EXPECT_EQ(flags & 0xF00000, c.mode);
    EXPECT_EQ((flags & 0x20000) != 0, c.directMedia);
    EXPECT_EQ((copyColumn(ret.archCopyId, "extendedFlags") & 0x40000) != 0, c.followsPrimary);
    // Compared with the request and not with a column of the table, since the follow bit 0x40000
    // is added to the same field and must not disturb it.
    EXPECT_EQ(copyColumn(ret.archCopyId, "extendedFlags") & 0x1, a.extendedFlags & 0x1);  // the dependency bit as asked
    EXPECT_EQ(copyColumn(ret.archCopyId, "encType"), c.encType);
    EXPECT_EQ(copyColumn(ret.archCopyId, "encKeyLen"), c.encKeyLen);
}

// Makes a request change that sets a cipher of its own. The values are captured by copy because
// the returned function is stored in the table and runs long after this call has ended.
const auto withCipher = [](int type, int bits) {
    return [=](CreateArchGroupCopyArgs_t& a) {
        a.encType = type;
        a.encKeyLen = bits;
    };
};

// Neighbouring cases often differ in a single input, which shows what that input decides. With
// policy flag 0x4000000, for example, the secondary default 12582912, or 0xC00000, loses its bit
// 0x800000 and 0x400000 is left, so the copy gets kCipherA and the default cipher. A row that
// expects a failure stops at its status, since the later fields are not compared.
INSTANTIATE_TEST_SUITE_P(
    Parameters, EncryptionDefaults,
    ::testing::Values(
        Case{"nothing set: plain mode with direct media", {}, nullptr, false, 0, 0, kPlain, true},
        Case{"primary mode with the default cipher", {{kPrimary, "4194304"}, {kCipher, "AES_256"}}, nullptr, false, 0,
             0, kCipherA, true, false, 3, 256},
        Case{"cipher mode without a default cipher falls back to plain", {{kPrimary, "4194304"}}, nullptr, false, 0,
             0, kPlain, true},
        Case{"unknown default cipher", {{kPrimary, "4194304"}, {kCipher, "Rot13"}}, nullptr, false, 0, 155},
        Case{"secondary copy reads the secondary mode",
             {{kPrimary, "4194304"}, {kSecondary, "8388608"}, {kCipher, "AES_128"}}, nullptr, true, 0, 0,
             kFollowPrimary, true, false, 3, 128},
        Case{"direct media access off", {{kPrimary, "4194304"}, {kCipher, "AES_256"}, {kDirect, "0"}}, nullptr,
             false, 0, 0, kCipherA, false, false, 3, 256},
        Case{"a given cipher keeps the defaults away", {{kPrimary, "4194304"}, {kCipher, "AES_256"}},
             withCipher(2, 128), false, 0, 0, kPlain, true, false, 2, 128},
        Case{"locked settings replace a given cipher",
             {{kLock, "1"}, {kPrimary, "4194304"}, {kCipher, "AES_256"}}, withCipher(2, 128), false, 0, 0, kCipherA,
             true, false, 3, 256},
        Case{"defaults never", {{kPrimary, "4194304"}, {kCipher, "AES_256"}},
             [](CreateArchGroupCopyArgs_t& a) { a.encryptionDefaultsMode = 1; }, false, 0, 0, kPlain, true},
        Case{"defaults only while locked, unlocked", {{kPrimary, "4194304"}, {kCipher, "AES_256"}},
             [](CreateArchGroupCopyArgs_t& a) { a.encryptionDefaultsMode = 2; }, false, 0, 0, kPlain, true},
        Case{"policy restricts its primary copy", {{kPrimary, "4194304"}, {kCipher, "AES_256"}}, nullptr, false,
             0x4000000, 0, kPlain, true},
        Case{"a policy flag other than the restriction restricts nothing", {{kPrimary, "4194304"}, {kCipher, "AES_256"}},
             nullptr, false, 0x1, 0, kCipherA, true, false, 3, 256},
        Case{"policy restriction drops the follow-the-primary mode", {{kSecondary, "12582912"}, {kCipher, "AES_256"}},
             nullptr, true, 0x4000000, 0, kCipherA, true, false, 3, 256},
        Case{"dependent copy follows the primary copy's mode", {{kPrimary, "8388608"}, {kCipher, "AES_256"}},
             [](CreateArchGroupCopyArgs_t& a) {
                 // Copy flag 0x80000 with this dedup flag makes the copy dependent. The primary
                 // default 0x800000 is then not stored as the mode: the copy gets the plain mode,
                 // the extended flag 0x40000 and the default cipher.
                 a.copyFlags = 0x80000;
                 a.dedupeFlags = 0x10000000;
             },
             false, 0, 0, kPlain, true, true, 3, 256},
        Case{"extended bit 0x1 makes the copy dependent", {{kPrimary, "8388608"}, {kCipher, "AES_256"}},
             [](CreateArchGroupCopyArgs_t& a) { a.extendedFlags = 0x1; }, false, 0, 0, kPlain, true, true, 3, 256},
        Case{"a dependent copy follows only the primary mode's own bit", {{kPrimary, "1048577"}, {kCipher, "AES_256"}},
             [](CreateArchGroupCopyArgs_t& a) {
                 // The copy is dependent as before, but 1048577 is 0x100001 and lacks bit
                 // 0x800000. The follow flag therefore stays off, and without a cipher bit in the
                 // mode "AES_256" is not taken either.
                 a.copyFlags = 0x80000;
                 a.dedupeFlags = 0x10000000;
             },
             false, 0, 0, kPlain, true},
        Case{"a mode without a cipher bit takes no cipher", {{kPrimary, "1048577"}, {kCipher, "AES_256"}}, nullptr,
             false, 0, 0, kPlain, true},
        Case{"extended no-encryption opts a dependent copy out of the defaults",
             {{kPrimary, "4194304"}, {kSecondary, "4194304"}, {kCipher, "AES_256"}},
             [](CreateArchGroupCopyArgs_t& a) { a.extendedFlags = 0x2002 | 0x1; }, false, 0, 0, 0, false},
        Case{"opted-out dependent copy keeps the follow-the-primary mode", {{kPrimary, "4194304"}},
             [](CreateArchGroupCopyArgs_t& a) {
                 // Here the request itself carries mode 0x800000, and dedup bit 0x8000000 is added
                 // to those of the dependent cases above. The given mode is kept and the follow
                 // flag set, but the copy gets neither direct media access nor a cipher.
                 a.copyFlags = 0x80000 | 0x800000;
                 a.dedupeFlags = 0x8000000 | 0x10000000;
             },
             false, 0, 0, kFollowPrimary, false, true},
        Case{"snapshot copy takes no defaults", {{kPrimary, "4194304"}, {kCipher, "AES_256"}},
             [](CreateArchGroupCopyArgs_t& a) { a.isSnapCopy = 1; }, false, 0, 0, kPlain, true}));

// A parameter that is merely unset is fine, as the first case of the table shows; one that cannot
// be read must stop the creation. Dropping the table breaks the lookups, and the log has to name
// the lock parameter.
TEST_F(CopiesTest, UnreadableParameterFailsTheCreation) {
    sql("DROP TABLE NBGlobalParam");
    CreateArchGroupCopyArgs_t a = args("Copy");
    CreateArchGroupCopyRet_t ret;
    EXPECT_EQ(create(a, ret), 2u);
    EXPECT_TRUE(log.contains("Error: Failed to lookup global param [PreventChangesToEncryptionSettings] value."));
}

}  // namespace
