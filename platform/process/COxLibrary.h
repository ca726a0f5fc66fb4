#pragma once
// Loads a library of the platform at run time and finds its entry points.
// Libraries are loaded only from the platform's library folder, setting
// "Platform"/"LIBRARY_DIR" (by default the folder that holds this platform
// library), and only by a plain file name: a name with a folder in it is
// refused, so no setting or caller can make the process run code from
// elsewhere. The library stays loaded while its handle lives.
#include <string>

#include "platform/base/COxError.h"

class COxLibrary {
public:
    static constexpr uint32_t kErrorNotLoaded = COxError::kErrorBit | 0x301;    // the file cannot be loaded
    static constexpr uint32_t kErrorBadName = COxError::kErrorBit | 0x302;      // a name with a folder in it
    static constexpr uint32_t kErrorNoEntry = COxError::kErrorBit | 0x303;      // the entry point is missing
    static constexpr uint32_t kErrorNothingLoaded = COxError::kErrorBit | 0x304;  // GetAddress before Load

    COxLibrary() = default;
    ~COxLibrary();
    COxLibrary(const COxLibrary&) = delete;
    COxLibrary& operator=(const COxLibrary&) = delete;

    // The file name of a library of the given base name on this platform
    // ("ZKWorkQueueAPI" gives "libZKWorkQueueAPI.so").
    static std::string GetLibraryNameForName(const std::string& baseName);
    // The folder libraries are loaded from.
    static std::string libraryFolder();

    // Loads the file of that name from the library folder (a library loaded
    // before by this handle is released first).
    COxError Load(const std::string& fileName);
    // The address of an entry point of the loaded library.
    COxError GetAddress(const std::string& entryName, void*& address);

private:
    void release();

    void* m_handle = nullptr;
};
