#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Bounds of one download: a server that stalls or streams without end costs a request, never
// the game.
struct HttpLimits {
    double timeoutSeconds = 10;
    std::size_t maxBytes = 64 * 1024;
};

// One GET in flight. The client fills it in during a later Poll; the game checks done() once
// a frame (a sequence waits Until it is). Dropping the last reference cancels it.
class HttpRequest {
  public:
    enum class State { Pending, Succeeded, Failed };

    explicit HttpRequest(std::string url) : url_(std::move(url)) {}

    const std::string& url() const { return url_; }
    State state() const { return state_; }
    bool done() const { return state_ != State::Pending; }
    bool succeeded() const { return state_ == State::Succeeded; }
    // The HTTP status of a response that arrived (0 when none did).
    int status() const { return status_; }
    const std::string& text() const { return text_; }
    // Why it failed: a transport error, a time-out, a size overrun or a status that is not 2xx.
    const std::string& error() const { return error_; }

    // For clients.
    void Succeed(int status, std::string text);
    void Fail(std::string error, int status = 0);

  private:
    std::string url_;
    State state_ = State::Pending;
    int status_ = 0;
    std::string text_;
    std::string error_;
};

// HTTP GET, driven by the frame loop: Get starts a request and returns at once, Poll (called by
// the engine once a frame) moves every request on without waiting.
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    virtual std::shared_ptr<HttpRequest> Get(std::string_view url, HttpLimits limits = {}) = 0;
    virtual void Poll() = 0;
    virtual std::size_t inFlight() const = 0;
};

// For targets without HTTP: every request fails at the next poll.
class UnavailableHttpClient final : public HttpClient {
  public:
    std::shared_ptr<HttpRequest> Get(std::string_view url, HttpLimits limits = {}) override;
    void Poll() override;
    std::size_t inFlight() const override { return pending_.size(); }

  private:
    std::vector<std::shared_ptr<HttpRequest>> pending_;
};

}  // namespace platform
