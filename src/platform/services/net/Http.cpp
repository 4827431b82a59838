/*
 * Settles a request once, as succeeded or failed, and supplies a client whose requests wait in a
 * list until Poll fails them all.
 */
#include "platform/services/net/Http.hpp"

namespace platform {

void HttpRequest::Succeed(int status, std::string text) {
    // The first outcome stands: a later Succeed or Fail changes nothing.
    if (done()) return;
    state_ = State::Succeeded;
    status_ = status;
    text_ = std::move(text);
}

void HttpRequest::Fail(std::string error, int status) {
    if (done()) return;
    state_ = State::Failed;
    status_ = status;
    error_ = std::move(error);
}

std::shared_ptr<HttpRequest> UnavailableHttpClient::Get(std::string_view url, HttpLimits) {
    auto request = std::make_shared<HttpRequest>(std::string(url));
    pending_.push_back(request);
    return request;
}

void UnavailableHttpClient::Poll() {
    for (auto& request : pending_) request->Fail("no HTTP on this target");
    pending_.clear();
}

}  // namespace platform
