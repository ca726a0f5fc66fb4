/*
 * Derives both paths from dataFolder on each call, without creating any folder.
 */
#include "platform/settings/ZKPI_Base.h"

#include "platform/settings/DataFolder.h"

std::string ZKPI_Base::getHomeDirectory() { return zk::settings::dataFolder(); }
std::string ZKPI_Base::getNimbraTempDirectory() { return zk::settings::dataFolder() + "/tmp"; }
