/*
 * Builds the reply a creation request should get and compares it with the decoded one field by
 * field, so one EXPECT_EQ covers the whole message. The builders start from a fresh message and
 * set only what their case fills, leaving the rest as the type constructs it. The stream operators
 * print both sides when a comparison fails.
 */
#pragma once
// Creation replies compared whole: every field, the unused words too, and
// the expected replies of a policy-10 request of deployment 2.
#include <ostream>

#include "service/archfilecreation/CreationMsgs.h"

inline bool operator==(const ZKA_CreateArchiveFileResp110_t& a, const ZKA_CreateArchiveFileResp110_t& b) {
    // A field added to the message must be added here and to the printer, or a wrong value in it
    // passes unnoticed.
    return a.head.quadrelId == b.head.quadrelId && a.head.archGroupId == b.head.archGroupId &&
           a.head.archFileId == b.head.archFileId && a.cTime == b.cTime && a.status == b.status &&
           a.currPhysicalSize == b.currPhysicalSize && a.currLogicalSize == b.currLogicalSize && a.flags == b.flags &&
           a.unused[0] == b.unused[0] && a.unused[1] == b.unused[1];
}
inline std::ostream& operator<<(std::ostream& out, const ZKA_CreateArchiveFileResp110_t& r) {
    return out << "{" << r.head.quadrelId << "/" << r.head.archGroupId << "/" << r.head.archFileId << " cTime "
               << r.cTime << " status " << r.status << " sizes " << r.currPhysicalSize << "/" << r.currLogicalSize
               << " flags " << r.flags << " unused " << r.unused[0] << "," << r.unused[1] << "}";
}

inline bool operator==(const ZKA_CreateArchiveFileResp_t& a, const ZKA_CreateArchiveFileResp_t& b) {
    return a.head.quadrelId == b.head.quadrelId && a.head.archGroupId == b.head.archGroupId &&
           a.head.archFileId == b.head.archFileId && a.cTime == b.cTime && a.status == b.status;
}
inline std::ostream& operator<<(std::ostream& out, const ZKA_CreateArchiveFileResp_t& r) {
    return out << "{" << r.head.quadrelId << "/" << r.head.archGroupId << "/" << r.head.archFileId << " cTime "
               << r.cTime << " status " << r.status << "}";
}

namespace creationtest {

// What a version-110 creation answers once the head is filled.
struct Expected110 {
    // The zero defaults let a test name only the fields that matter; designated initializers must
    // follow this declaration order.
    uint64_t archFileId = 0;
    uint64_t cTime = 0;
    int64_t status = 0;
    uint64_t physicalSize = 0, logicalSize = 0, flags = 0;
};
inline ZKA_CreateArchiveFileResp110_t reply110(const Expected110& e) {
    ZKA_CreateArchiveFileResp110_t r;
    // With no file created archFileId stays 0, giving the head 2/10/0.
    r.head = {2, 10, e.archFileId};
    r.cTime = e.cTime;
    r.status = e.status;
    r.currPhysicalSize = e.physicalSize;
    r.currLogicalSize = e.logicalSize;
    r.flags = e.flags;
    return r;
}
// A refusal before the head is filled: the status alone (and an exchange's flag).
inline ZKA_CreateArchiveFileResp110_t refusal110(int64_t status, uint64_t flags = 0) {
    // The head is not set here, which distinguishes refusal110(18) from reply110({.status = 18}),
    // whose head carries 2/10.
    ZKA_CreateArchiveFileResp110_t r;
    r.status = status;
    r.flags = flags;
    return r;
}

inline ZKA_CreateArchiveFileResp_t reply100(uint64_t archFileId, uint64_t cTime, int64_t status = 0) {
    ZKA_CreateArchiveFileResp_t r;
    r.head = {2, 10, archFileId};
    r.cTime = cTime;
    r.status = status;
    return r;
}

}  // namespace creationtest
