#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/audio/Audio.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/Scene.hpp"
#include "platform/services/Sharing.hpp"
#include "platform/services/ads/TestAdNetwork.hpp"
#include "platform/services/net/Http.hpp"
#include "platform/services/net/Reachability.hpp"
#include "platform/store/Preferences.hpp"

namespace platform {

// What a backend (or a test) hands the engine it makes: the services of its target.
struct EngineConfig {
    std::uint64_t seed = 1;
    std::unique_ptr<PreferenceStore> prefs;      // memory store when empty
    std::unique_ptr<AudioDevice> audio;          // silent when empty
    std::unique_ptr<Clock> clock;                // the system clock when empty
    std::filesystem::path dataFolder;            // the app's persistent files (screenshots)
    std::unique_ptr<Reachability> reachability;  // always reachable when empty
    std::unique_ptr<HttpClient> http;            // every request fails when empty
    AdScript ads;                                // how the test-mode ad network behaves
    std::unique_ptr<ShareBackend> share;         // records requests when empty
    SceneRegistry scenes;
    // Destroyed objects and their components are kept for the next ones made (a reload builds
    // on the last scene's memory). Tests turn it off to let the address sanitizer see every
    // use of a destroyed object.
    bool keepSpares = true;
};

}  // namespace platform
