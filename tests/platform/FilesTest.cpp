// Plain-file helpers, the path join and the INI reader.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/FXFile.h"
#include "platform/files/FXFolder.h"
#include "platform/files/FXPath.h"
#include "platform/files/PrivateFolder.h"
#include "platform/settings/INIFileReader.h"

namespace {

// Gives each test a new folder under /tmp that is removed with all its content afterwards.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/archmgr-files-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    // The stream is a temporary and closes at the end of its statement, so the text is on file
    // before the mode changes. chmod sets the mode exactly, whatever the umask; a mode such as
    // 0400 would otherwise block the write.
    void put(const std::string& name, const std::string& text, mode_t mode = 0600) {
        std::ofstream(m_folder + "/" + name) << text;
        chmod((m_folder + "/" + name).c_str(), mode);
    }
    std::string m_folder;
};

TEST(FXPath, AppendJoinsWithOneSlash) {
    struct Case {
        const char *folder, *name, *joined;
    } cases[] = {{"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"/a", "/b", "/a/b"},
                 {"/a/", "/b", "/a/b"}, {"", "b", "b"},     {"/a", "", "/a"}};
    // Slashes on either side of the joint collapse to one, and an empty side adds none: "" with
    // "b" gives "b", "/a" with "" gives "/a".
    for (const Case& c : cases) EXPECT_EQ(FXPath::Append(c.folder, c.name), c.joined) << c.folder << "+" << c.name;
}

TEST_F(FilesTest, WritePrivateMakesAPrivateFileAndNeverReplacesOne) {
    const std::string path = m_folder + "/key";
    FXFile::WriteResult written = FXFile::WritePrivate(path, "secret");
    EXPECT_EQ(written.error, 0);
    EXPECT_TRUE(written.opened);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file-type bits and leaves the permissions, which must be exactly read and
    // write for the owner.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string text;
    EXPECT_EQ(FXFile::ReadPrivate(path, 100, text), 0);
    EXPECT_EQ(text, "secret");

    // The second write fails with EEXIST, and opened stays false: that tells a caller that the
    // file at this path is not one this call made.
    written = FXFile::WritePrivate(path, "other");
    EXPECT_EQ(written.error, EEXIST);
    EXPECT_FALSE(written.opened);
    // The link leads to the existing key, so a write that followed it would damage the key. The
    // read below shows that the content survived both attempts.
    ASSERT_EQ(symlink(path.c_str(), (m_folder + "/link").c_str()), 0);
    EXPECT_NE(FXFile::WritePrivate(m_folder + "/link", "x").error, 0);
    EXPECT_EQ(FXFile::ReadAll(path, 100, text), 0);
    EXPECT_EQ(text, "secret");
    EXPECT_NE(FXFile::WritePrivate(m_folder + "/none/key", "x").error, 0);

    // A write that fails half-way (here: past the file-size limit) is
    // reported and leaves no partial file behind.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with EFBIG instead.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit goes down, so the process may raise it again without privileges. Three
    // of the 23 bytes fit, which makes the write fail after the file was opened.
    small.rlim_cur = 3;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    written = FXFile::WritePrivate(m_folder + "/partial", "longer than three bytes");
    // The limit holds for the whole process, so it is restored before any check can fail or print.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(written.opened);
    EXPECT_EQ(written.error, EFBIG);
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/partial"));
}

TEST_F(FilesTest, ReadPrivateTrustsOnlyAPlainFileOfItsOwner) {
    // Reading by others (0644) and writing by the group (0620) are each enough for EPERM, while
    // 0400 is accepted.
    put("open", "x", 0644);
    put("group", "x", 0620);
    put("mine", "x", 0400);
    put("big", std::string(50, 'x'));
    // The link's target would be accepted under its own name, so ELOOP shows that the link itself
    // is refused.
    ASSERT_EQ(symlink((m_folder + "/mine").c_str(), (m_folder + "/link").c_str()), 0);
    struct Case {
        const char* name;
        int error;
    } cases[] = {{"mine", 0}, {"open", EPERM}, {"group", EPERM}, {"link", ELOOP}, {"big", EFBIG}, {"none", ENOENT}};
    for (const Case& c : cases) {
        std::string text;
        // The limit is 20 bytes, so the file of 50 gives EFBIG and is not cut to fit.
        EXPECT_EQ(FXFile::ReadPrivate(m_folder + "/" + c.name, 20, text), c.error) << c.name;
    }
    std::string text;
    // ReadAll takes the same 0644 file that ReadPrivate refused: it does not look at the mode.
    EXPECT_EQ(FXFile::ReadAll(m_folder + "/open", 20, text), 0);
}

TEST_F(FilesTest, RemoveFileAndFolderCheck) {
    put("gone", "x");
    EXPECT_FALSE(FXFile::RemoveFile(m_folder + "/gone").IsError());
    COxError error = FXFile::RemoveFile(m_folder + "/gone");
    EXPECT_TRUE(error.IsError());
    EXPECT_EQ(error.AsString(), "No such file or directory");
    EXPECT_EQ(FXFolder::DoesFolderExist(m_folder), 1);
    EXPECT_EQ(FXFolder::DoesFolderExist(m_folder + "/none"), 0);
    put("plain", "x");
    // A plain file at the path counts as no folder.
    EXPECT_EQ(FXFolder::DoesFolderExist(m_folder + "/plain"), 0);
}

// A private folder that cannot be made, opened or found is refused with the
// folder's name and the system's reason.
TEST_F(FilesTest, PrivateFolderRefusalsNameTheFolderAndTheReason) {
    put("file", "x");
    std::string error;
    // The parent is a plain file, so nothing can be made beneath it.
    EXPECT_FALSE(zk::files::makePrivateFolders(m_folder + "/file/sub", error));
    EXPECT_EQ(error, "cannot create the folder " + m_folder + "/file/sub: Not a directory");

    std::filesystem::create_directory(m_folder + "/real");
    std::filesystem::create_directory_symlink(m_folder + "/real", m_folder + "/link");
    // The link leads to a real folder, and is refused all the same with -1 in place of a
    // descriptor.
    EXPECT_EQ(zk::files::openOwnFolder(m_folder + "/link", 077, error), -1);
    EXPECT_EQ(error, "cannot open the folder " + m_folder + "/link (a link is not followed): Not a directory");

    // A relative path cannot be found once the working folder is gone.
    const std::filesystem::path before = std::filesystem::current_path();
    // A process may stay in a folder that is then removed, but relative names no longer resolve
    // from there. The link and the folder go only after the chdir.
    ASSERT_EQ(chdir((m_folder + "/real").c_str()), 0);
    std::filesystem::remove(m_folder + "/link");
    std::filesystem::remove(m_folder + "/real");
    const int fd = zk::files::openOwnFolderOnSafePath("run", 077, error);
    // The working folder belongs to the whole process, so it is put back before the checks and
    // before TearDown.
    std::filesystem::current_path(before);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(error, "cannot find the folder run: No such file or directory");
}

TEST_F(FilesTest, IniReaderFollowsTheSharedCredentialsConvention) {
    // The text mixes both comment signs, blanks around keys and section names, a CRLF ending, a
    // value with an equals sign in it, a repeated key and a line that is no pair.
    put("credentials",
        "# comment\n[default]\naws_access_key_id = AKIA1\n  aws_secret_access_key=s3cr=t  \r\n"
        "; another comment\n[ prod ]\nregion=eu-west-1\nregion=us-east-2\nnot a pair\n");
    INIFileReader ini;
    ASSERT_TRUE(ini.setINIFileName(m_folder + "/credentials"));
    EXPECT_TRUE(ini.sectionExists("default"));
    EXPECT_TRUE(ini.sectionExists("prod"));
    EXPECT_FALSE(ini.sectionExists("staging"));
    EXPECT_EQ(ini.getKeyValue("aws_access_key_id", "default"), "AKIA1");
    // The line splits at its first equals sign, so the second stays in the value. The blanks and
    // the carriage return at the ends are trimmed.
    EXPECT_EQ(ini.getKeyValue("aws_secret_access_key", "default"), "s3cr=t");
    // Of a repeated key the last value counts.
    EXPECT_EQ(ini.getKeyValue("region", "prod"), "us-east-2");
    // A key is looked up in its own section only; when it is not there the answer is an empty
    // text, not an error.
    EXPECT_EQ(ini.getKeyValue("region", "default"), "");
    // A failed load also drops what the reader held before, so the sections of the earlier file
    // are gone.
    EXPECT_FALSE(ini.setINIFileName(m_folder + "/none"));
    EXPECT_FALSE(ini.sectionExists("default"));
}

}  // namespace
