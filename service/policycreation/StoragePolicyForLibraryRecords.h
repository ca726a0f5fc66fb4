#pragma once
// Argument and result records of the creation of a media library's storage
// policy through the XML request handler.
#include <cstdint>
#include <string>

struct CreateStoragePolicyForLibraryArgs_t {
    int32_t libraryId = 0;
    int32_t flags = 0;         // 0x4000 and 0x800000 ask for the global variants
    int32_t handlerParam = 0;  // handed unchanged to the XML request handler
};

// A path fills only its own fields: the ids and names on success, the error
// code and text on failure; the others keep what the caller put there.
struct CreateStoragePolicyForLibraryRet_t {
    int32_t storagePolicyId = 0;
    std::string storagePolicyName;
    int32_t copyId = 0;
    std::string copyName;
    int32_t errorCode = 0;
    std::string errorString;
};
