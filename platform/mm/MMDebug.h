#pragma once
// The media-management log: the debug log and operator events that the
// media-management readers are built on.
#include "platform/log/EvEvent.h"

class MMDebug : public EvEvent {};
