#pragma once
// A client computer of the deployment, by id or by name, read from the client
// table (APP_Client) when first asked. Getters return 0 and fill their out
// value, or a non-zero code (the database result; 100 for an unknown client or
// a value that is not recorded) and leave it as it was.
#include <optional>
#include <string>

#include <memory>

#include "platform/clients/ClientProperties.h"
#include "platform/db/DBValue.h"

class ZKClient {
public:
    explicit ZKClient(unsigned long clientId);
    explicit ZKClient(const std::string& clientName);
    // byHostName: the name may be the client's network host name (tried
    // first) as well as its name; false is the look-up by name alone.
    ZKClient(const std::string& name, bool byHostName);
    // A client of a deployment; the catalogue holds the local deployment's only.
    ZKClient(unsigned long quadrelId, unsigned long clientId) : ZKClient(clientId) { (void)quadrelId; }

    int getClientId(unsigned long& clientId);
    // From now on the object is the client of this id (read again when next asked).
    void setClientId(unsigned long clientId);
    int getReleaseId(unsigned long& releaseId, void* context = nullptr);
    int getOperatingSystemId(int& osId, void* context = nullptr);
    // The short name is the client's name; the network host name its address.
    int getShortName(std::string& name, void* context = nullptr);
    // The client's name: 0, or the read's failure.
    int getName(std::string& name);
    int getNetworkHostname(std::string& hostName, void* context = nullptr);
    int getNetworkHostnameMangled(std::string& mangled, void* context = nullptr);
    // The port at which the client's daemon listens.
    int getZKDPort(int& port, void* context = nullptr);
    // The port of the client's event manager.
    int getevmgrcPort(int& port, void* context = nullptr);
    // The client's network password, kept enciphered in the client row
    // (ZKPassword); an empty column gives an empty password, a stored value
    // that does not decipher -1. The password is never logged.
    int getPassword(std::string& password);
    // The client's properties, owned by this object; null when the client
    // cannot be read.
    ClientProperties* getClientProperties();

private:
    int load();
    int readPort(int column, int& port);

    std::optional<unsigned long> m_id;
    std::string m_name;
    bool m_byHostName = false;
    int m_loadStatus = -1;  // -1 not read yet
    zk::db::DBRowValues m_row;
    std::unique_ptr<ClientProperties> m_properties;
};
