#pragma once
// The configuration side of a subclient: what kind of system subclient it is.
class DBtran;

class SubclientConf {
public:
    explicit SubclientConf(unsigned long appId) : m_appId(appId) {}

    // Marks the subclient as the one that backs up the media agent's index
    // (subclient property "Index SubClient"): 0 or the database code.
    int setIndexSubClient(bool isIndex, DBtran* tran);

private:
    unsigned long m_appId;
};
