#pragma once
// Writes of the installed-software database.
class DBtran;
class ZKApplicationType;

class ZKSimDb {
public:
    // Registers the agent of the type object in App_UAGName: 0 with written
    // set, or the database code.
    static int createRowInUAGNameTbl(ZKApplicationType& type, bool& written, DBtran* tran);
};
