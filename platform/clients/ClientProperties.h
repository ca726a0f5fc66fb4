#pragma once
// Properties of a client by number, read from the client property table
// (APP_ClientProp, current rows only).
#include <string>

class ClientProperties {
public:
    explicit ClientProperties(unsigned long clientId) : m_clientId(clientId) {}

    // 0 with value (true for a stored "1"), or the database result (100 when
    // the client has no such property or the number is not known).
    int getBoolValue(int propertyId, bool& value, void* context = nullptr);
    // The client id of the physical machine the client runs on: every client
    // of ours is its own machine. 0 with node set, or the database result (100
    // for a client that is not known).
    int getCurrentPhysicalNode(unsigned long& node);

    // Encryption properties: 0 with the value, or the database result (100
    // when the client has no such property). Key texts are in stored form.
    int getClientEncryption(bool& on);       // "Encryption"
    int getRestoreAccessFlag(int& mode);     // "Restore Access"
    int getDrToolAccessFlag(int& mode);      // "DR Tool Access"
    int getRSAPubKey(std::string& key);      // "RSA Public Key"
    int getRSAPriKeyBPF(std::string& key);   // "RSA Private Key BPF": under the first built-in pass-phrase
    int getRSAPriKeyUPF(std::string& key);   // "RSA Private Key UPF": under the user's pass-phrase
    int getRSAPriKeySF(std::string& key);    // "RSA Private Key SF": under the synthetic-full pass-phrase

private:
    int readText(const char* name, std::string& value);
    int readNumber(const char* name, int& value);

    unsigned long m_clientId;
};
