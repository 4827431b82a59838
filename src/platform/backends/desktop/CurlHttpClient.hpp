#pragma once

#include <memory>

#include "platform/core/Log.hpp"
#include "platform/services/net/Http.hpp"

namespace platform {

// HTTP GET through libcurl's multi interface, moved on by Poll once a frame: no thread of ours
// and no call that waits. Only http and https, a few redirects, the request's time limit and
// size cap. Null (with the reason logged) when libcurl cannot be set up.
std::unique_ptr<HttpClient> OpenCurlHttpClient(Log& log);

}  // namespace platform
