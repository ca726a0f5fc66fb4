#pragma once
// What the platform knows of the central server of the deployment.
#include <string>

class ZKPI_Hubrix {
public:
    // The central server's host name ("Platform"/"HOST_NAME", else this
    // machine's name); empty when neither is known.
    std::string getHubrixHostName() const;
};
