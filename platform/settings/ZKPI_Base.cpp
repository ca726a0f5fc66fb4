#include "platform/settings/ZKPI_Base.h"

#include "platform/settings/DataFolder.h"

std::string ZKPI_Base::getHomeDirectory() { return zk::settings::dataFolder(); }
