/*
 * Builds the properties object on first request and returns the same one until setClientId
 * discards it.
 */
#include "platform/clients/ZKClient.h"

ClientProperties* ZKClient::getClientProperties() {
    unsigned long id = 0;
    if (getClientId(id) != 0) return nullptr;
    if (!m_properties) m_properties = std::make_unique<ClientProperties>(id);
    return m_properties.get();
}
