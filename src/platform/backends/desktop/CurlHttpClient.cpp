/*
 * Downloads over HTTP without blocking: an accepted request becomes a libcurl easy handle on one
 * shared multi handle, and Poll pushes them all along. Get first calls Start, which loads libcurl
 * on first use, and hands back a request that may already have failed. While Poll runs, Receive
 * gathers the body, Finish turns libcurl's result into success or failure, and Release takes the
 * handle down. No data is received between Poll calls, so the owner has to keep calling it.
 */
#include "platform/backends/desktop/CurlHttpClient.hpp"

#include <curl/curl.h>
#include <dlfcn.h>

#include <string>
#include <type_traits>
#include <vector>

namespace platform {

namespace {

// A long, because libcurl takes option values through a variadic call and reads this one as a
// long. A fourth redirect fails the transfer.
constexpr long kMaxRedirects = 3;

// libcurl, loaded at the first request: linked in, it and the libraries it needs (TLS,
// Kerberos, LDAP...) were a twentieth of every launch, and most runs never download.
struct Curl {
    // Each pointer takes its exact signature from the curl header, so a call through it is
    // type-checked like a direct one. All are null until Load fills them.
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_global_cleanup) global_cleanup = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;

    // False, with the reason, when the library or one of its functions cannot be had. The
    // library stays loaded for the process's life: TLS libraries do not take being unloaded.
    bool Load(std::string& error) {
        // RTLD_NOW resolves the library's own symbols here, so a broken dependency is reported as
        // a load error instead of ending the process at a later call.
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!library) {
            const char* why = dlerror();
            error = std::string("cannot load libcurl: ") + (why ? why : "unknown reason");
            return false;
        }
        bool found = true;
        auto take = [&](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            // One missing name keeps this false whatever the later lookups find.
            found = found && function != nullptr;
        };
        take(global_init, "curl_global_init");
        take(global_cleanup, "curl_global_cleanup");
        take(easy_init, "curl_easy_init");
        take(easy_setopt, "curl_easy_setopt");
        take(easy_getinfo, "curl_easy_getinfo");
        take(easy_cleanup, "curl_easy_cleanup");
        take(easy_strerror, "curl_easy_strerror");
        take(multi_init, "curl_multi_init");
        take(multi_add_handle, "curl_multi_add_handle");
        take(multi_remove_handle, "curl_multi_remove_handle");
        take(multi_perform, "curl_multi_perform");
        take(multi_info_read, "curl_multi_info_read");
        take(multi_cleanup, "curl_multi_cleanup");
        if (!found) error = "libcurl lacks a function this program calls";
        return found;
    }
};

// One easy handle and what it has received so far.
struct Transfer {
    // Shared with the caller. A use count of 1 means only this reference is left, which Poll takes
    // as abandoned.
    std::shared_ptr<HttpRequest> request;
    CURL* easy = nullptr;
    std::string body;
    std::size_t maxBytes = 0;
    // Set by Receive so that Finish can report the size cap instead of libcurl's general write
    // error.
    bool overrun = false;
    char error[CURL_ERROR_SIZE] = {};
};

// libcurl's write callback, called from within multi_perform with one piece of the body. The cap
// is checked before appending: with maxBytes 1000 and 900 held, a piece of 100 fits exactly, while
// one of 200 is refused whole.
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
    explicit CurlHttpClient(Log& log) : log_(log) {}
    ~CurlHttpClient() override {
        // Order matters: the easy handles leave the multi handle before it is cleaned up, and
        // libcurl's global state goes last. Requests still pending fail as cancelled.
        for (auto& t : transfers_) Release(*t);
        if (!multi_) return;
        curl_.multi_cleanup(multi_);
        curl_.global_cleanup();
    }

    std::shared_ptr<HttpRequest> Get(std::string_view url, HttpLimits limits) override {
        auto request = std::make_shared<HttpRequest>(std::string(url));
        if (!Start()) {
            request->Fail(startError_);
            return request;
        }
        auto t = std::make_unique<Transfer>();
        t->request = request;
        t->maxBytes = limits.maxBytes;
        t->easy = curl_.easy_init();
        if (!t->easy) {
            request->Fail("cannot start a transfer");
            return request;
        }
        const auto timeoutMs = static_cast<long>(limits.timeoutSeconds * 1000);
        CURL* e = t->easy;
        curl_.easy_setopt(e, CURLOPT_URL, request->url().c_str());
        curl_.easy_setopt(e, CURLOPT_HTTPGET, 1L);
        curl_.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_.easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_.easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
        // Refuses a response whose announced length is over the cap before its body arrives.
        // Receive covers the ones that announce no length.
        curl_.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
        curl_.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_.easy_setopt(e, CURLOPT_WRITEFUNCTION, &Receive);
        // libcurl keeps this raw pointer, and the error buffer's below, for the whole transfer.
        // They stay valid because the vector holds unique_ptrs: when it grows, the Transfer itself
        // does not move.
        curl_.easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_.easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
        curl_.easy_setopt(e, CURLOPT_PRIVATE, t.get());
        if (curl_.multi_add_handle(multi_, e) != CURLM_OK) {
            request->Fail("cannot queue the transfer");
            // The transfer never reached transfers_, so Release will not see it and the handle is
            // freed here.
            curl_.easy_cleanup(e);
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
        curl_.multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* message = curl_.multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_.easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
            // Only settles the request. Releasing the handle here would invalidate the message
            // libcurl has just returned, so that waits until the queue is drained.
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
        curl_.easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        if (result != CURLE_OK) {
            // The size cap is named first, then libcurl's detailed text for this transfer, then
            // the general text for the code.
            std::string why =
                t.overrun || result == CURLE_FILESIZE_EXCEEDED
                    ? "the response is larger than " + std::to_string(t.maxBytes) + " bytes"
                : t.error[0] ? std::string(t.error)
                             : std::string(curl_.easy_strerror(result));
            t.request->Fail(std::move(why), static_cast<int>(status));
        } else if (status < 200 || status > 299) {
            // libcurl counts a 404 as a completed transfer, so the status is checked separately.
            // The body received with it is dropped.
            t.request->Fail("HTTP status " + std::to_string(status), static_cast<int>(status));
        } else {
            t.request->Succeed(static_cast<int>(status), std::move(t.body));
        }
    }

    // Removal from the multi handle has to come before cleanup. Nulling the handle makes a second
    // call harmless, and a request already settled by Finish keeps its result.
    void Release(Transfer& t) {
        if (!t.easy) return;
        curl_.multi_remove_handle(multi_, t.easy);
        curl_.easy_cleanup(t.easy);
        t.easy = nullptr;
        if (!t.request->done()) t.request->Fail("cancelled");
    }

    // Loads and sets up libcurl, once; a failure is logged once and fails every request.
    bool Start() {
        // A non-null multi_ marks a finished setup, and a non-empty startError_ a failed one that
        // is not tried again.
        if (multi_) return true;
        if (!startError_.empty()) return false;
        std::string error;
        if (curl_.Load(error) && curl_.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {
            multi_ = curl_.multi_init();
            if (multi_) return true;
            curl_.global_cleanup();
        }
        // Load fills the error itself; a failure in global_init or multi_init leaves it empty and
        // gets the general text.
        startError_ = error.empty() ? "libcurl could not be set up" : error;
        log_.Error("http: ", startError_, "; downloads fail");
        return false;
    }

    Curl curl_;
    CURLM* multi_ = nullptr;
    std::string startError_;
    Log& log_;
    std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace

std::unique_ptr<HttpClient> OpenCurlHttpClient(Log& log) {
    return std::make_unique<CurlHttpClient>(log);
}

}  // namespace platform
