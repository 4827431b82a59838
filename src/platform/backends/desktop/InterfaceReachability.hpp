#pragma once

#include <memory>

#include "platform/services/net/Reachability.hpp"

namespace platform {

// Reachable while some network interface other than loopback is up, running and has an
// address. Looked at again at most every couple of seconds.
std::unique_ptr<Reachability> OpenInterfaceReachability();

}  // namespace platform
