#include "platform/backends/desktop/CurlHttpClient.hpp"

#include <curl/curl.h>

#include <string>
#include <vector>

namespace platform {

namespace {

constexpr long kMaxRedirects = 3;

// One easy handle and what it has received so far.
struct Transfer {
    std::shared_ptr<HttpRequest> request;
    CURL* easy = nullptr;
    std::string body;
    std::size_t maxBytes = 0;
    bool overrun = false;
    char error[CURL_ERROR_SIZE] = {};
};

std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > t->maxBytes) {
        t->overrun = true;
        return 0;  // makes curl stop with a write error
    }
    t->body.append(data, n);
    return n;
}

class CurlHttpClient final : public HttpClient {
  public:
    CurlHttpClient(CURLM* multi, Log& log) : multi_(multi), log_(log) {}
    ~CurlHttpClient() override {
        for (auto& t : transfers_) Release(*t);
        curl_multi_cleanup(multi_);
        curl_global_cleanup();
    }

    std::shared_ptr<HttpRequest> Get(std::string_view url, HttpLimits limits) override {
        auto request = std::make_shared<HttpRequest>(std::string(url));
        auto t = std::make_unique<Transfer>();
        t->request = request;
        t->maxBytes = limits.maxBytes;
        t->easy = curl_easy_init();
        if (!t->easy) {
            request->Fail("cannot start a transfer");
            return request;
        }
        const auto timeoutMs = static_cast<long>(limits.timeoutSeconds * 1000);
        CURL* e = t->easy;
        curl_easy_setopt(e, CURLOPT_URL, request->url().c_str());
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Receive);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
            request->Fail("cannot queue the transfer");
            curl_easy_cleanup(e);
            return request;
        }
        transfers_.push_back(std::move(t));
        return request;
    }

    void Poll() override {
        if (transfers_.empty()) return;
        // A request nobody holds any more is cancelled.
        std::erase_if(transfers_, [this](std::unique_ptr<Transfer>& t) {
            if (t->request.use_count() > 1) return false;
            Release(*t);
            return true;
        });
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
            if (t) Finish(*t, message->data.result);
        }
        std::erase_if(transfers_, [this](std::unique_ptr<Transfer>& t) {
            if (!t->request->done()) return false;
            Release(*t);
            return true;
        });
    }

    std::size_t inFlight() const override { return transfers_.size(); }

  private:
    void Finish(Transfer& t, CURLcode result) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        if (result != CURLE_OK) {
            std::string why =
                t.overrun || result == CURLE_FILESIZE_EXCEEDED
                    ? "the response is larger than " + std::to_string(t.maxBytes) + " bytes"
                : t.error[0] ? std::string(t.error)
                             : std::string(curl_easy_strerror(result));
            t.request->Fail(std::move(why), static_cast<int>(status));
        } else if (status < 200 || status > 299) {
            t.request->Fail("HTTP status " + std::to_string(status), static_cast<int>(status));
        } else {
            t.request->Succeed(static_cast<int>(status), std::move(t.body));
        }
    }

    void Release(Transfer& t) {
        if (!t.easy) return;
        curl_multi_remove_handle(multi_, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
        if (!t.request->done()) t.request->Fail("cancelled");
    }

    CURLM* multi_;
    Log& log_;
    std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace

std::unique_ptr<HttpClient> OpenCurlHttpClient(Log& log) {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        log.Error("http: libcurl could not be set up; downloads fail");
        return nullptr;
    }
    CURLM* multi = curl_multi_init();
    if (!multi) {
        curl_global_cleanup();
        log.Error("http: libcurl could not be set up; downloads fail");
        return nullptr;
    }
    return std::make_unique<CurlHttpClient>(multi, log);
}

}  // namespace platform
