/*
 * Keeps one full-screen ad component alive across scenes and shows its placement on request. The
 * first to wake stays the instance. Start copies the ids from the preferences and initializes the
 * kit; ShowAd uses those copies, so it must come after Start, and an id stored later has no effect
 * on the ads of this run.
 */
#include "ads/UnityAdsFull.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/services/net/Reachability.hpp"
#include "platform/store/Preferences.hpp"

void UnityAdsFull::Awake() {
    engine().scenes().DontDestroyOnLoad(gameObject());
    if (instance_ && instance_ != this) {
        // A later copy, such as one from a scene loaded again, gives way to the first.
        engine().DestroyAtEndOfFrame(gameObject());
        return;
    }
    instance_ = this;
}

void UnityAdsFull::OnDestroy() {
    platform::ReleaseInstance(*this);
}

std::string UnityAdsFull::U_Appid() const {
    return engine().prefs().GetString(kAppIdKey, defaultGameId);
}
void UnityAdsFull::SetU_Appid(std::string_view value) {
    engine().prefs().SetString(kAppIdKey, value);
}
std::string UnityAdsFull::U_intid() const {
    return engine().prefs().GetString(kPlacementKey, "video");
}
void UnityAdsFull::SetU_intid(std::string_view value) {
    engine().prefs().SetString(kPlacementKey, value);
}

void UnityAdsFull::Start() {
    // A copy marked for destruction lives until the end of the frame and may still get here; it
    // must not initialize the kit again.
    if (instance_ != this) return;
    gameId = U_Appid();
    placementId = U_intid();
    engine().ads().unity().Initialize(gameId, testMode);
}

// Offline, afterwards runs before this method returns, so the caller must be ready for it by then.
// Online it runs from the kit's callback.
void UnityAdsFull::ShowAd(std::function<void(platform::ShowResult)> afterwards) {
    if (!engine().reachability().reachable()) {
        engine().ads().unity().Initialize(gameId, testMode);
        if (afterwards) afterwards(platform::ShowResult::Failed);
        return;
    }
    // The component outlives every scene, so the callback may hold it.
    engine().ads().unity().Show(placementId,
                                [this, then = std::move(afterwards)](platform::ShowResult result) {
                                    // The result is logged first, then handed on, so the log line
                                    // comes before whatever the caller does with it.
                                    HandleShowResult(result);
                                    if (then) then(result);
                                });
    engine().log().Info("ads: UNITY full-screen ad ", placementId, " asked for");
}

void UnityAdsFull::HandleShowResult(platform::ShowResult result) {
    platform::Log& log = engine().log();
    switch (result) {
        case platform::ShowResult::Failed:
            log.Error("Video failed to show");
            break;
        case platform::ShowResult::Skipped:
            log.Warning("Video was skipped - Do NOT reward the player");
            break;
        case platform::ShowResult::Finished:
            log.Info("Video completed - Offer a reward to the player");
            break;
    }
}
