// The encryption mode that applies to a subclient's data: none while its
// client's encryption is off.
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/clients/ClientProperties.h"
#include "platform/clients/Subclient.h"

// Asks for the client's encryption switch first and reads the subclient's own flag only when that
// is on. A flag of 0 comes back both for a client with encryption off (result 0) and for a failed
// read (result -1), so check the result before using the flag.
int AMEncryption::getSubclientEncryptionFlag(int clientId, int subclientId, int& flag) {
    KeyLog log(0, 1, nullptr);
    const char* tag = "AMEncryption::getSubclientEncryptionFlag";
    flag = 0;
    bool on = false;
    if (ClientProperties(clientId).getClientEncryption(on) != 0) {
        log.write(tag, "Failed to retrieve encryption flag for client %d", clientId);
        return -1;
    }
    if (!on) return 0;
    int value = 0;
    if (Subclient(subclientId).getEncryptionFlag(value) != 0) {
        log.write(tag, "Failed to retrieve encryption flag for subclient %d", subclientId);
        return -1;
    }
    flag = value;
    return 0;
}
