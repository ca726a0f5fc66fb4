#pragma once
// What the key lists share: the dummy key, the transfer form of a key as a
// reply text, and the network password of the client a list goes to.
#include <cstdlib>
#include <string>

#include "frame/records/Status.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/crypto/ZkcBucket.h"

namespace amhx::keys {

// Sent in place of a key that only the user's pass-phrase may open: the 24
// bytes of this text with its ending zero; the receiver knows it.
ZkcBucket dummyDataKey();

// A heap copy (malloc) of text for a reply, or null when there is no memory.
char* replyText(const std::string& text);

// The key in transfer form under password, as a reply text; throws
// ZkException when it cannot be made; null when there is no memory.
char* transferText(const ZkcBucket& key, const std::string& password);

// The request's client's network password: true, or false (reply status 2,
// logged under tag) when the client has none or an empty one.
template <class Reply>
bool listPassword(AMEncryption& enc, KeyLog& log, const char* tag, const char* clientName, Reply* reply,
                  std::string& password) {
    if (enc.getClientNetPassword(clientName, password, true) == 0 && !password.empty()) return true;
    reply->status = amhx::kStatusFailed;
    log.write(tag, "Failed to retrieve network password for client %s", clientName ? clientName : "");
    return false;
}

}  // namespace amhx::keys
