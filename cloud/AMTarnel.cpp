/*
 * Defines the destructor where ZKCloudAuthLib is complete, as its unique_ptr needs, wiping the
 * token first.
 */
#include "cloud/AMTarnel.h"

#include <algorithm>

#include "platform/cloudauth/ZKCloudAuthLib.h"

AMTarnel::AMTarnel() = default;

AMTarnel::~AMTarnel() {
    std::fill(m_serviceToken.begin(), m_serviceToken.end(), '\0');
    m_cloudAuth.reset();
    m_curl.reset();
}
