/*
 * Bridges the engine's HTTP requests to JavaScript fetch jobs through integer ids. Get starts a
 * job and pairs its id with a shared HttpRequest in pending_; the job then advances in the
 * browser's own tasks and records its outcome in a JavaScript map, without calling into C++. Poll
 * reads that map, so a result reaches its request only when Poll runs. Taking or dropping a job
 * removes its map entry, which must happen once per id to keep the map from growing.
 */
#include "platform/backends/web/WebNetwork.hpp"

#include <cstdlib>
#include <string>

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

namespace platform {

namespace {

// The browser's side, in JavaScript. Left as written: the C++ formatter would break it.
// Requests live in Module.rollwayFetches by id until the client takes or drops them.
// clang-format off

EM_JS(int, rollway_online, (), { return navigator.onLine ? 1 : 0; });

// A job leaves state 0 once, and the first outcome stands: fail does nothing after that, so the
// rejection caused by its own abort cannot replace the reason already stored.
EM_JS(int, rollway_fetch_start, (const char* url, double timeoutMs, double maxBytes), {
    const jobs = Module.rollwayFetches || (Module.rollwayFetches = {next: 1, map: new Map()});
    const id = jobs.next++;
    const job = {state: 0, status: 0, text: "", abort: new AbortController()};
    jobs.map.set(id, job);
    const fail = (why, status) => {
        if (job.state !== 0) return;
        job.state = 2;
        job.status = status || 0;
        job.text = why;
        job.abort.abort();
    };
    const timer = setTimeout(() => fail("timed out after " + timeoutMs / 1000 + " s"), timeoutMs);
    (async () => {
        try {
            // The url pointer is read before the first await, so the C++ string need only live
            // until this call returns.
            const response = await fetch(UTF8ToString(url), {signal: job.abort.signal, credentials: "omit", cache: "no-store"});
            const chunks = [];
            let size = 0;
            const reader = response.body.getReader();
            for (;;) {
                const part = await reader.read();
                if (part.done) break;
                size += part.value.length;
                // A body of exactly maxBytes passes. The check comes before the chunk is kept, and
                // fail also aborts the transfer.
                if (size > maxBytes) return fail("larger than " + maxBytes + " bytes", response.status);
                chunks.push(part.value);
            }
            // Chunks are joined before decoding, since a UTF-8 character may be split between two
            // of them.
            const bytes = new Uint8Array(size);
            let at = 0;
            for (const chunk of chunks) { bytes.set(chunk, at); at += chunk.length; }
            if (response.status < 200 || response.status > 299) return fail("HTTP status " + response.status, response.status);
            // A time-out or a drop may have settled the job during the last await; its outcome is
            // kept.
            if (job.state !== 0) return;
            job.state = 1;
            job.status = response.status;
            job.text = new TextDecoder("utf-8").decode(bytes);
        } catch (e) {
            fail(String(e && e.message ? e.message : e));
        } finally {
            clearTimeout(timer);
        }
    })();
    return id;
});

// 0 while running, 1 done, 2 failed.
EM_JS(int, rollway_fetch_state, (int id), {
    const job = Module.rollwayFetches && Module.rollwayFetches.map.get(id);
    return job ? job.state : 2;
});

EM_JS(int, rollway_fetch_status, (int id), {
    const job = Module.rollwayFetches && Module.rollwayFetches.map.get(id);
    return job ? job.status : 0;
});

// The body (or the reason it failed), which the caller frees; the request is forgotten.
EM_JS(char*, rollway_fetch_take, (int id), {
    const jobs = Module.rollwayFetches;
    const job = jobs && jobs.map.get(id);
    const text = job ? job.text : "lost";
    if (jobs) jobs.map.delete(id);
    const size = lengthBytesUTF8(text) + 1;
    const buffer = _malloc(size);
    stringToUTF8(text, buffer, size);
    return buffer;
});

// State 2 is set before the abort so that the fetch's rejection finds the job already settled.
EM_JS(void, rollway_fetch_drop, (int id), {
    const jobs = Module.rollwayFetches;
    const job = jobs && jobs.map.get(id);
    if (!job) return;
    if (job.state === 0) { job.state = 2; job.abort.abort(); }
    jobs.map.delete(id);
});

// clang-format on

std::string Take(int id) {
    char* text = rollway_fetch_take(id);
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

}  // namespace

bool NavigatorReachability::reachable() {
    return rollway_online() != 0;
}

FetchHttpClient::FetchHttpClient() {
    pending_.reserve(4);
}

FetchHttpClient::~FetchHttpClient() {
    for (Pending& p : pending_) {
        rollway_fetch_drop(p.id);
        p.request->Fail("cancelled");
    }
}

std::shared_ptr<HttpRequest> FetchHttpClient::Get(std::string_view url, HttpLimits limits) {
    auto request = std::make_shared<HttpRequest>(std::string(url));
    // Seconds become milliseconds: a limit of 2.5 is passed as 2500.
    const int id = rollway_fetch_start(request->url().c_str(), limits.timeoutSeconds * 1000.0,
                                       static_cast<double>(limits.maxBytes));
    pending_.push_back({id, request});
    return request;
}

void FetchHttpClient::Poll() {
    std::erase_if(pending_, [](Pending& p) {
        // A count of 1 means pending_ holds the last reference, so even a finished answer is
        // discarded.
        if (p.request.use_count() == 1) {  // nobody waits for it any more
            rollway_fetch_drop(p.id);
            return true;
        }
        const int state = rollway_fetch_state(p.id);
        if (state == 0) return false;
        // Read before Take, which deletes the job; afterwards the status would come back as 0.
        const int status = rollway_fetch_status(p.id);
        std::string text = Take(p.id);
        if (state == 1) {
            p.request->Succeed(status, std::move(text));
        } else {
            p.request->Fail(std::move(text), status);
        }
        return true;
    });
}

}  // namespace platform
