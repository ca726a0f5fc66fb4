// Run-time libraries load only by file name from the platform's library folder.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/process/COxLibrary.h"
#include "platform/settings/Settings.h"

namespace {

// Every test here runs with LIBRARY_DIR naming the folder of the stub library. TearDown erases it
// again, because settings outlive a test and would otherwise steer later tests in the same
// process.
class COxLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { zk::settings::set("Platform", "LIBRARY_DIR", ARCHMGR_WORKQUEUE_STUB_DIR); }
    void TearDown() override { zk::settings::erase("Platform", "LIBRARY_DIR"); }
};

TEST_F(COxLibraryTest, LoadsFromTheLibraryFolderAndFindsEntries) {
    EXPECT_EQ(COxLibrary::GetLibraryNameForName("ZKWorkQueueAPI"), "libZKWorkQueueAPI.so");
    COxLibrary library;
    void* address = nullptr;
    // With nothing loaded the lookup has its own code, distinct from the one for an entry that a
    // loaded library lacks.
    EXPECT_EQ(library.GetAddress("WQAPI_SubmitWorkQueueRequest", address).GetErrorCode(),
              COxLibrary::kErrorNothingLoaded);
    ASSERT_FALSE(library.Load("libZKWorkQueueAPI.so").IsError());
    EXPECT_FALSE(library.GetAddress("WQAPI_SubmitWorkQueueRequest", address).IsError());
    EXPECT_NE(address, nullptr);
    const COxError missing = library.GetAddress("NoSuchEntry", address);
    EXPECT_EQ(missing.GetErrorCode(), COxLibrary::kErrorNoEntry);
    // The pointer still held the entry found above, so null here proves that a failed lookup
    // clears it. A caller cannot go on with a stale address.
    EXPECT_EQ(address, nullptr);
    EXPECT_FALSE(missing.AsString().empty());
}

TEST_F(COxLibraryTest, RefusesPathsAndMissingFiles) {
    COxLibrary library;
    // A name with a folder in it never reaches the loader, even one that names the library itself.
    const std::string path = std::string(ARCHMGR_WORKQUEUE_STUB_DIR) + "/libZKWorkQueueAPI.so";
    // An absolute path, a relative path that climbs out of the folder, and an empty name all get
    // the same refusal.
    for (const std::string& name : {path, std::string("../workqueue/libZKWorkQueueAPI.so"), std::string()})
        EXPECT_EQ(library.Load(name).GetErrorCode(), COxLibrary::kErrorBadName) << name;
    // A plain file name passes the name check, so this failure comes from loading and has another
    // code. Its text must name the file.
    const COxError missing = library.Load("libNoSuchLibrary.so");
    EXPECT_EQ(missing.GetErrorCode(), COxLibrary::kErrorNotLoaded);
    EXPECT_NE(missing.AsString().find("libNoSuchLibrary.so"), std::string::npos);
}

TEST_F(COxLibraryTest, WithoutTheSettingLoadsFromTheFolderOfThePlatformLibrary) {
    // Where the platform library was loaded from, wherever that is (the build, an install, a copy built aside).
    Dl_info info{};
    // dladdr gives the file of the module that holds an address, here the one that defines
    // filePath. It returns 0 on failure, unlike most calls.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&zk::settings::filePath), &info), 0);
    ASSERT_NE(info.dli_fname, nullptr);
    const std::filesystem::path platformFolder = std::filesystem::path(info.dli_fname).parent_path();
    // Were the two folders the same, a fallback to the working folder would pass this test as
    // well.
    ASSERT_FALSE(std::filesystem::equivalent(platformFolder, std::filesystem::current_path()));
    // An empty value and an absent one must both fall back to the platform library's folder.
    for (const char* unset : std::initializer_list<const char*>{"", nullptr}) {
        if (unset)
            zk::settings::set("Platform", "LIBRARY_DIR", unset);
        else
            zk::settings::erase("Platform", "LIBRARY_DIR");
        EXPECT_TRUE(std::filesystem::equivalent(COxLibrary::libraryFolder(), platformFolder))
            << COxLibrary::libraryFolder() << " (setting " << (unset ? "empty" : "absent") << ")";
    }
}

}  // namespace
