/*
 * Tells whether the machine has a usable network link by scanning the system's interface list, and
 * keeps the answer for a while so that frequent callers rarely cause a scan.
 */
#include "platform/backends/desktop/InterfaceReachability.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <chrono>

namespace platform {

namespace {

bool AnyActiveInterface() {
    ifaddrs* list = nullptr;
    // A failed query counts as unreachable, and leaves no list to free.
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        // An entry may carry no address, and its family is read through that pointer.
        if (!i->ifa_addr) continue;
        const int family = i->ifa_addr->sa_family;
        const unsigned flags = i->ifa_flags;
        found = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) &&
                (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return found;
}

class InterfaceReachability final : public Reachability {
  public:
    bool reachable() override {
        const auto now = std::chrono::steady_clock::now();
        // The first call must scan, whatever the clock reads. After that, an answer 1.9 s old is
        // reused and one 2 s old is renewed.
        if (!checked_ || now - last_ >= kRecheck) {
            reachable_ = AnyActiveInterface();
            last_ = now;
            checked_ = true;
        }
        return reachable_;
    }

  private:
    static constexpr std::chrono::seconds kRecheck{2};
    std::chrono::steady_clock::time_point last_;
    bool checked_ = false;
    bool reachable_ = false;
};

}  // namespace

std::unique_ptr<Reachability> OpenInterfaceReachability() {
    return std::make_unique<InterfaceReachability>();
}

}  // namespace platform
