#include "characters/CharacterInfo.hpp"

#include "platform/core/Engine.hpp"
#include "platform/store/Preferences.hpp"
#include "ui/CoinManager.hpp"

namespace {
constexpr std::int32_t kBought = 1;

// Keys are ASCII upper case; other bytes (UTF-8 included) stay as they are.
void ToUpperAscii(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}
}  // namespace

void CharacterInfo::Awake() {
    // Copies keep their flag under one spelling, whatever case the roster wrote.
    ToUpperAscii(characterName);
}

bool CharacterInfo::IsUnlocked() const {
    return isFree || engine().prefs().GetInt(characterName, 0) == kBought;
}

bool CharacterInfo::Unlock() {
    if (IsUnlocked()) return true;
    auto* wallet = Quillmoor::CoinManager::Instance();
    if (!wallet || wallet->Coins() < characterPrice) return false;
    platform::PreferenceStore& prefs = engine().prefs();
    prefs.SetInt(characterName, kBought);
    prefs.Save();
    wallet->RemoveCoins(characterPrice);
    return true;
}
