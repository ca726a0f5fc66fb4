// The version-100 media record converted into the version-70 layout.
#include <cstdint>
#include <cstring>

#include "frame/ArchiveManagerHX.h"
#include "platform/mm/MMDataMoverInfo.h"
#include "service/restorelookups/MediaInfo70.h"

namespace {

// The fields both layouts share, in record order, field 10 aside.
#define MEDIA_INFO_70_SHARED_FIELDS(X) \
    X(mediaId) X(field2) X(field3) X(field4) X(field5) X(field6) X(field7) X(field8) X(field9) X(field11) \
    X(field12) X(libraryId) X(field14) X(field15) X(field16) X(field17) X(field18) X(field19) X(field20) X(field21) \
    X(field22) X(field23) X(field24) X(field25) X(field26) X(mountPathId) X(field28) X(mediaKind) X(field30) \
    X(field31) X(field32) X(field33) X(field34) X(field35) X(field36) X(field37) X(field38) X(deviceValue) \
    X(field40) X(field41) X(field42) X(field43) X(field44) X(field45) X(field46) X(field47) X(field48) X(field49) \
    X(field50) X(field51) X(field57)

void copyField(int32_t& to, int32_t from) { to = from; }
void copyField(int64_t& to, int64_t from) { to = from; }

// At most N - 1 characters of the source, the rest zeros: the text ends
// inside its field even when the source filled its own.
template <size_t N>
void copyField(char (&to)[N], const char (&from)[N]) {
    std::memset(to, 0, N);
    std::memcpy(to, from, strnlen(from, N - 1));
}

}  // namespace

void ArchiveManagerHX::assignStruct(REL100MMMediaInfoForDM& from, MMMediaInfoForDM& to) {
#define COPY_MEDIA_FIELD(name) copyField(to.name, from.name);
    MEDIA_INFO_70_SHARED_FIELDS(COPY_MEDIA_FIELD)
#undef COPY_MEDIA_FIELD
    to.field10 = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(from.field10)));
}
