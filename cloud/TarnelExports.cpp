/*
 * Runs the credential save on a client made for the one call.
 */
#include "cloud/TarnelExports.h"

#include "cloud/AMTarnel.h"

int saveTarnelCredentials(const std::string& json) {
    AMTarnel tarnel;
    return tarnel.saveTarnelCredentials(json);
}
