#pragma once
// Where a chunk's volume lies, as the media manager describes it to a data
// mover: the medium, the storage device behind its mount path (media kind 7
// only) and the library. Each step is its own call, so that a caller decides
// what a failed step means; fillChunkMedia runs them all.
#include <optional>

#include "platform/mm/MMDataMoverInfo.h"

namespace amhx::restorelookups {

enum class MediaStep { Media, MountPath, Device, Library };

// The step that failed, the id it looked up and the media manager's error code.
struct MediaFailure {
    MediaStep step;
    int id;
    int mmError;
};

// The medium of the volume into media (as the media manager left it also on a failure).
std::optional<MediaFailure> lookUpMedium(int volumeId, const char* callerHost, REL100MMMediaInfoForDM& media);
// For a medium on a mount path, the device value of the mount path's storage
// device into media.deviceValue; nothing to do for other media kinds.
std::optional<MediaFailure> lookUpStorageDevice(REL100MMMediaInfoForDM& media);
// The library of the medium.
std::optional<MediaFailure> lookUpLibrary(int libraryId, MMLibInfoForDM& library);

// Medium, storage device and library of a chunk's volume, up to the first
// failure. The records hold what was filled before it.
std::optional<MediaFailure> fillChunkMedia(int volumeId, const char* callerHost, REL100MMMediaInfoForDM& media,
                                           MMLibInfoForDM& library);

}  // namespace amhx::restorelookups
