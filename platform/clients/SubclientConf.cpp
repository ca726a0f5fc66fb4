#include "platform/clients/SubclientConf.h"

#include "platform/clients/SubclientProperty.h"

int SubclientConf::setIndexSubClient(bool isIndex, DBtran* tran) {
    return zk::clients::writeSubclientProperty(m_appId, "Index SubClient", isIndex ? "1" : "0", tran);
}
