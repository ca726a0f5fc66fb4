#pragma once
// Properties of a client by number, read from the client property table
// (APP_ClientProp, current rows only).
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

private:
    unsigned long m_clientId;
};
