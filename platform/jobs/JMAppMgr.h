#pragma once
// Job-manager look-ups of applications and users.
#include <string>

#include "platform/log/EvEvent.h"

class JMAppMgr : public EvEvent {
public:
    // The virtual-server proxy that serves an application-aware restore: the
    // client with the lowest id whose client property "isVSAProxy" is set and
    // that has a network host name. False when there is none.
    bool getProxyForVSAAppAware(unsigned long restoreJobId, unsigned long backupJobId, unsigned long& proxyId,
                                std::string& hostName);
    // The stand-in keeps no user directory: false, userId unchanged.
    bool getFirstUserID(unsigned long& userId);
};
