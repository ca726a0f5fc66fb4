#pragma once
// Who may receive the data key of an archive file copy for a data-server
// restore.
class ArchiveManagerHX;

namespace amhx {

// True when the media agent named by hostName (client name or network host
// name) may get the keys of copy copyId: callers in this process and the
// server's other host process name any; any other peer only itself, and only
// as a media agent of one of the copy's data paths. A refusal or a failed
// read is logged under tag with the job id.
bool mayReceiveCopyKeys(ArchiveManagerHX& hx, const char* tag, long long jobId, const char* hostName, int copyId);

}  // namespace amhx
