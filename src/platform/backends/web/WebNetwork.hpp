#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/services/net/Http.hpp"
#include "platform/services/net/Reachability.hpp"

namespace platform {

// The browser's own word on whether it is online.
class NavigatorReachability final : public Reachability {
  public:
    bool reachable() override;
};

// HTTP GET through the browser's fetch: the request runs while the frame loop goes on, and
// Poll, once a frame, hands each finished answer to its request. The limits hold as on the
// desktop: a time-out, a cap on the bytes read, and a status that is not 2xx is a failure. A
// request nobody holds any more is aborted. Cross-origin servers must allow the page (CORS).
class FetchHttpClient final : public HttpClient {
  public:
    FetchHttpClient();
    ~FetchHttpClient() override;
    FetchHttpClient(const FetchHttpClient&) = delete;
    FetchHttpClient& operator=(const FetchHttpClient&) = delete;

    std::shared_ptr<HttpRequest> Get(std::string_view url, HttpLimits limits = {}) override;
    void Poll() override;
    std::size_t inFlight() const override { return pending_.size(); }

  private:
    struct Pending {
        int id;
        std::shared_ptr<HttpRequest> request;
    };
    std::vector<Pending> pending_;
};

}  // namespace platform
