#pragma once

#include <memory>

#include "platform/core/Log.hpp"
#include "platform/services/net/Http.hpp"

namespace platform {

// HTTP GET through libcurl's multi interface, moved on by Poll once a frame: no thread of ours
// and no call that waits. Only http and https, a few redirects, the request's time limit and
// size cap. libcurl is loaded at the first request; when it cannot be loaded or set up, that is
// logged once and every request fails with the reason.
std::unique_ptr<HttpClient> OpenCurlHttpClient(Log& log);

}  // namespace platform
