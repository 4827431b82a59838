#include "platform/core/RunState.hpp"

namespace platform {

RunState::~RunState() {
    Retire();
}

RunState& RunState::Current() {
    if (newest_) return *newest_;
    // Documented single instance: what a read with no engine alive sees.
    static RunState detached;
    return detached;
}

void RunState::MakeCurrent() {
    if (current_) return;
    previous_ = newest_;
    newest_ = this;
    current_ = true;
}

void RunState::Retire() {
    if (!current_) return;
    // Engines end in the reverse order they started; one ending out of order unlinks itself.
    if (newest_ == this) {
        newest_ = previous_;
    } else {
        for (RunState* s = newest_; s; s = s->previous_) {
            if (s->previous_ == this) {
                s->previous_ = previous_;
                break;
            }
        }
    }
    current_ = false;
    previous_ = nullptr;
}

}  // namespace platform
