// The request codes that media agents send while they restore: chunk look-ups,
// archive file searches, data-server archive file information, index file
// replacement and unmaterialised snapshots.
#include "frame/dispatch/ArgumentFillers.h"
#include "frame/dispatch/MessageBinding.h"

namespace {

const MessageBindingRegistrar bindings{
};

}  // namespace
