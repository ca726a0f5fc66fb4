// The request codes of what media agents ask of their copies and resources:
// retention and library threshold, dedup properties and client cache flags, the
// media agent of a job, data mover type, server time and storage policy switch,
// resource reservations and drive pools, and the application region map.
#include "frame/dispatch/ArgumentFillers.h"
#include "frame/dispatch/MessageBinding.h"

namespace {

const MessageBindingRegistrar bindings{
};

}  // namespace
