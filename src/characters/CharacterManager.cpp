/*
 * Keeps the player's choice as an index in the preference store and reads it back either raw or
 * clamped to the roster.
 */
#include "characters/CharacterManager.hpp"

#include <algorithm>

#include "platform/core/Engine.hpp"
#include "platform/store/Preferences.hpp"

void CharacterManager::Awake() {
    platform::ClaimFirst(*this);
}

void CharacterManager::OnDestroy() {
    platform::ReleaseInstance(*this);
}

std::int32_t CharacterManager::SelectedIndex() const {
    return engine().prefs().GetInt(Selected_Character_Key, 0);
}

void CharacterManager::SetSelectedIndex(std::int32_t index) {
    platform::PreferenceStore& prefs = engine().prefs();
    prefs.SetInt(Selected_Character_Key, index);
    prefs.Save();
}

std::int32_t CharacterManager::ClampedSelectedIndex() const {
    return ClampedSelectedIndex(engine().prefs(), characters.size());
}

std::int32_t CharacterManager::ClampedSelectedIndex(const platform::PreferenceStore& prefs,
                                                    std::size_t rosterSize) {
    // An empty roster would give clamp an upper bound of -1, below its lower bound.
    if (rosterSize == 0) return 0;
    // With 5 characters a stored 9 reads as 4 and a stored -2 as 0.
    return std::clamp(prefs.GetInt(Selected_Character_Key, 0), std::int32_t{0},
                      static_cast<std::int32_t>(rosterSize) - 1);
}
