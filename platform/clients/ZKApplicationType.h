#pragma once
// An agent (application type) installed on a client: a row of the agent-name
// table App_UAGName, which also lists a client's agents in the order they
// were installed.
#include <string>

class DBtran;

// The file-system agents of Windows and Unix clients.
constexpr unsigned long ZK_WINDOWS_FS_APP_TYPE = 33;
constexpr unsigned long ZK_UNIX_FS_APP_TYPE = 29;

// Whether agents of the type back up a file system.
bool isFileSystemAppType(unsigned long appTypeId);

class ZKApplicationType {
public:
    ZKApplicationType(unsigned long clientId, unsigned long appTypeId) : m_clientId(clientId), m_appTypeId(appTypeId) {}

    unsigned long clientId() const { return m_clientId; }
    unsigned long appTypeId() const { return m_appTypeId; }
    // 0 when the client has the agent, 100 when not, else the database code.
    int lookup(DBtran* tran);
    // The name of the agent type (APP_uAGType): 0 with name, else the
    // database result (100: no such type) and name unchanged.
    int getName(std::string& name) const;

private:
    unsigned long m_clientId;
    unsigned long m_appTypeId;
};
