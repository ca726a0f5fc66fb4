#pragma once
// The answer to a hardware key request too short to read: status 34, with the
// key an empty text as in every reply of the request.
class ArchiveManagerHX;
struct MessageRow;

namespace amhx::restorelookups {

void replyUnreadableChunkKeyRequest(ArchiveManagerHX& hx, const MessageRow& row);

}  // namespace amhx::restorelookups
