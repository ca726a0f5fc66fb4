/*
 * Asks the media manager's readers where a volume lies and turns any nonzero return into a
 * MediaFailure carrying the step, the id looked up and that reader's error code. Order matters:
 * the record filled by lookUpMedium supplies the media kind and mount path id for the storage
 * device step and the library id for the library step.
 */
#include "service/restorelookups/ChunkMedia.h"

#include "platform/mm/MMDataMoverLookups.h"
#include "platform/mm/MMDebug.h"

namespace amhx::restorelookups {
namespace {
constexpr int kMountPathMedia = 7;
}

std::optional<MediaFailure> lookUpMedium(int volumeId, const char* callerHost, REL100MMMediaInfoForDM& media) {
    MMDebug debug;
    ZKMMDBMediaInfo reader(debug);
    MMOtherRetArgsForMediaInfo other;
    if (reader.getMediaInfoForDM(volumeId, callerHost, media, other, 0) == 0) return std::nullopt;
    return MediaFailure{MediaStep::Media, volumeId, reader.getErrorCode()};
}

std::optional<MediaFailure> lookUpStorageDevice(REL100MMMediaInfoForDM& media) {
    // Other media kinds count as success, and deviceValue keeps what the record already held.
    if (media.mediaKind != kMountPathMedia) return std::nullopt;
    MMDebug debug;
    MMMountPathToStorageDeviceDB paths(debug);
    MMMountPathToStorageDevice_t path;
    if (paths.getInfoByMountPath(media.mountPathId, path, nullptr) != 0)
        return MediaFailure{MediaStep::MountPath, media.mountPathId, paths.getErrorCode()};
    MMDeviceDB devices(debug);
    MMDevice_t device;
    if (devices.getInfo(path.storageDeviceId, device, nullptr) != 0)
        return MediaFailure{MediaStep::Device, path.storageDeviceId, devices.getErrorCode()};
    // Reached after both reads succeeded, so a failed step leaves the record unchanged.
    media.deviceValue = device.deviceValue;
    return std::nullopt;
}

std::optional<MediaFailure> lookUpLibrary(int libraryId, MMLibInfoForDM& library) {
    MMDebug debug;
    ZKMMDBLibInfo reader(debug);
    if (reader.getLibInfoForDM(libraryId, library) == 0) return std::nullopt;
    return MediaFailure{MediaStep::Library, libraryId, reader.getErrorCode()};
}

std::optional<MediaFailure> fillChunkMedia(int volumeId, const char* callerHost, REL100MMMediaInfoForDM& media,
                                           MMLibInfoForDM& library) {
    // Returning here leaves the library record untouched.
    if (auto failure = lookUpMedium(volumeId, callerHost, media)) return failure;
    if (auto failure = lookUpStorageDevice(media)) return failure;
    return lookUpLibrary(media.libraryId, library);
}

}  // namespace amhx::restorelookups
