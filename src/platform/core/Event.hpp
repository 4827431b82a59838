#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace platform {

// Multicast event. Handlers added while raising are not called by that raise; handlers removed
// while raising are skipped from then on. Raising with no handlers is always safe.
template <class... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;
    struct Entry {
        Token token;
        Handler handler;
    };
    // The storage the handler lists have grown, for the same event of a reused component.
    struct Room {
        std::vector<Entry> entries, pending;
    };

    Event() = default;
    // Without handlers, in the storage of an event before.
    explicit Event(Room room)
        : entries_(std::move(room.entries)), pending_(std::move(room.pending)) {
        entries_.clear();
        pending_.clear();
    }
    // Drops every handler and hands the lists' storage over.
    Room TakeRoom() {
        entries_.clear();
        pending_.clear();
        return Room{std::move(entries_), std::move(pending_)};
    }

    Token Subscribe(Handler handler) {
        Token token = ++lastToken_;
        // While raising, the running handler lives in entries_: never grow it under its feet.
        (raising_ > 0 ? pending_ : entries_).push_back(Entry{token, std::move(handler)});
        return token;
    }

    void Unsubscribe(Token token) {
        for (std::vector<Entry>* list : {&entries_, &pending_}) {
            for (Entry& e : *list) {
                if (e.token == token) {
                    e.token = 0;  // the handler itself may be running: keep it alive
                    dirty_ = true;
                }
            }
        }
        if (raising_ == 0) Compact();
    }

    void Raise(Args... args) {
        ++raising_;
        const std::size_t count = entries_.size();
        for (std::size_t i = 0; i < count; ++i) {
            // Index, not reference: a handler may subscribe and grow the vector.
            if (entries_[i].token != 0) entries_[i].handler(args...);
        }
        if (--raising_ == 0) Compact();
    }

    std::size_t HandlerCount() const {
        std::size_t n = 0;
        for (const Entry& e : entries_) n += e.token != 0 ? 1 : 0;
        return n;
    }

    void Clear() {
        for (Entry& e : entries_) e.token = 0;
        for (Entry& e : pending_) e.token = 0;
        dirty_ = true;
        if (raising_ == 0) Compact();
    }

  private:
    void Compact() {
        if (!pending_.empty()) {
            for (Entry& e : pending_) entries_.push_back(std::move(e));
            pending_.clear();
        }
        if (!dirty_) return;
        std::erase_if(entries_, [](const Entry& e) { return e.token == 0; });
        dirty_ = false;
    }

    std::vector<Entry> entries_;
    std::vector<Entry> pending_;
    Token lastToken_ = 0;
    int raising_ = 0;
    bool dirty_ = false;
};

}  // namespace platform
