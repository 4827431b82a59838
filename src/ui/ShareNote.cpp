/*
 * Compares the sharing service's note serial with the last one shown, and on a change shows the
 * new text and sets the time to hide it.
 */
#include "ui/ShareNote.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Time.hpp"
#include "platform/services/Sharing.hpp"

void ShareNote::Awake() {
    // A note raised before this screen existed is old news.
    shownSerial_ = engine().sharing().noteSerial();
    if (note) note->SetActive(false);
}

void ShareNote::Update() {
    const platform::Sharing& sharing = engine().sharing();
    const double now = engine().time().unscaledTimeAsDouble();
    if (sharing.noteSerial() != shownSerial_) {
        shownSerial_ = sharing.noteSerial();
        if (label) label->SetText(sharing.note());
        if (note) note->SetActive(true);
        // A new note restarts the wait: with two seconds to show, notes at 10.0 and 11.5 hide at
        // 13.5.
        hideAt_ = now + showSeconds;
    } else if (note && note->activeSelf() && now >= hideAt_) {
        note->SetActive(false);
    }
}
