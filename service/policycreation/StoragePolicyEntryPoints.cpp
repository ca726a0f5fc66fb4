// The exported creation of the storage policies of a new library.
#include <utility>

#include "catalog/access/CatalogReads.h"
#include "frame/records/Status.h"
#include "service/policycreation/InProcessService.h"
#include "service/policycreation/LibraryPolicyCreation.h"
#include "service/policycreation/StoragePolicyExports.h"

namespace {
constexpr const char* kTag = "zkaCreateStoragePolicy";
// Building a std::string from a null pointer is undefined, so null texts from callers become empty
// ones here.
std::string textOrEmpty(const char* text) { return text ? text : ""; }
}  // namespace

// Turns the flat argument list into one request and runs the creation on it. The unnamed number
// after tran is accepted but not used. The transaction pointer is handed on as it came, null
// included.
extern "C" int32_t zkaCreateStoragePolicy(uint64_t libraryId, const char* baseName, int32_t spareMediaGroupId,
                                          DBtran* tran, uint64_t, int32_t drivePoolId, int32_t mediaType,
                                          int32_t recordingFormat, const char* mediaAgentName, const char* storePath,
                                          const char* storePath2, const char* storePath3, int32_t flags,
                                          bool configureDedup, bool drOnly) {
    const auto hx = amhx::policycreation::inProcessService(kTag);
    if (!hx) return amhx::kStatusOutOfMemory;
    amhx::policycreation::LibraryPolicyRequest request;
    // A plain cast would keep the low bits: 4294967303 would turn into 7 and could name another
    // library. Here it becomes 0.
    request.libraryId = amhx::column32(libraryId).value_or(0);  // too wide: no library, none marks it out
    request.baseName = textOrEmpty(baseName);
    request.spareMediaGroupId = spareMediaGroupId;
    request.tran = tran;
    request.drivePoolId = drivePoolId;
    request.mediaType = mediaType;
    request.recordingFormat = recordingFormat;
    request.mediaAgentName = textOrEmpty(mediaAgentName);
    request.storePath = textOrEmpty(storePath);
    request.storePath2 = textOrEmpty(storePath2);
    request.storePath3 = textOrEmpty(storePath3);
    request.flags = flags;
    request.configureDedup = configureDedup;
    request.drOnly = drOnly;
    // The request is moved and must not be read after this. The service object hx stays alive
    // until the run has returned.
    return amhx::policycreation::LibraryPolicyCreation(*hx, std::move(request)).run();
}

extern "C" int32_t zkaCreateArchGroup(uint64_t libraryId, const char* baseName, int32_t spareMediaGroupId,
                                      DBtran* tran, uint64_t ignored, int32_t drivePoolId, int32_t mediaType,
                                      int32_t recordingFormat, const char* mediaAgentName, int32_t flags, bool drOnly) {
    // With configureDedup false, a library pass does not reach configureDedupStore, which reads
    // the three store paths, so they can be empty. The flags still pass through and may ask for a
    // global dedup policy. Failures to get the service are tagged with the other call's name.
    return zkaCreateStoragePolicy(libraryId, baseName, spareMediaGroupId, tran, ignored, drivePoolId, mediaType,
                                  recordingFormat, mediaAgentName, "", "", "", flags, false, drOnly);
}
