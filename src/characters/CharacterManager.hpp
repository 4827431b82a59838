#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Behaviour.hpp"
#include "platform/core/SingleInstance.hpp"

namespace platform {
class PreferenceStore;
}

// The roster of characters the ball can wear and the stored choice. The first one made stays
// for the whole run with its roster; copies placed in later scenes remove themselves.
class CharacterManager final : public platform::Behaviour,
                               public platform::SingleInstance<CharacterManager> {
  public:
    static constexpr std::string_view Selected_Character_Key = "QUILLMOOR_CURRENT_CHARACTER";

    // Template objects, children of this manager's object so they live as long as it does. The
    // index is the character's identity.
    std::vector<platform::GameObject*> characters;

    // As stored: readers bring it into the roster's range themselves.
    std::int32_t SelectedIndex() const;
    void SetSelectedIndex(std::int32_t index);
    // SelectedIndex clamped into the roster; 0 for an empty roster.
    std::int32_t ClampedSelectedIndex() const;
    // The same from a store and a roster's size, for readers that come before the manager.
    static std::int32_t ClampedSelectedIndex(const platform::PreferenceStore& prefs,
                                             std::size_t rosterSize);

    void Awake() override;
    void OnDestroy() override;
};
