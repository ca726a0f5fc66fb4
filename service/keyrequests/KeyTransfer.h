#pragma once
// One data key made ready for the client that receives it: encrypted under
// the client's network password and wrapped as hex text.
#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"

class EvDebug;

namespace amhx::keyrequests {

// The request's facts that the transfer logs under.
struct TransferFor {
    const char* tag;
    long long jobId;
    const char* clientName;
};

// 0 with text set to a malloc'ed copy of the transfer form (the caller frees
// it); 2 the client has no network password or an empty one; 35 the key could
// not be encrypted or wrapped; 0x1000000A no memory for the text.
int transferText(AMEncryption& enc, EvDebug& log, const TransferFor& request, const AMEncryptionKey_t& key,
                 char*& text);

}  // namespace amhx::keyrequests
