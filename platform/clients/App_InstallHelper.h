#pragma once
// The installer's helpers.
class DBtran;

class App_InstallHelper {
public:
    // Marks the client's agent of the type as installed but not set up: 0,
    // 100 when the client has no such agent, else the database code.
    static int DeconfigApp(unsigned long clientId, unsigned long appTypeId, DBtran* tran);
};
