// The managers that live for the whole run. Every scene places them, so the game may start in
// any scene; the first copy of each stays and later copies remove themselves. The screen is
// kept awake from whichever scene opens first.

#include <string>
#include <string_view>

#include "characters/CharacterManager.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "scenes/GameScenes.hpp"
#include "shell/KeepScreenAwake.hpp"
#include "ui/CoinManager.hpp"
#include "ui/DailyRewardManager.hpp"
#include "ui/ShareManager.hpp"
#include "ui/SoundManager.hpp"

using platform::GameObject;
using platform::Scene;

namespace {

void BuildSoundManager(Scene& scene, const GameContent& content) {
    GameObject& soundObject = scene.CreateObject("SoundManager");
    auto& sound = soundObject.AddComponent<Quillmoor::SoundManager>();
    sound.audioSource = &soundObject.AddComponent<platform::AudioSource>();
    sound.musicSource = &soundObject.AddComponent<platform::AudioSource>();
    platform::AudioDevice& audio = scene.engine().audio();
    platform::Log& log = scene.engine().log();
    const std::filesystem::path dir = content.directory / "sounds";
    // The device keeps clips for the app's life and hands the same clip for the same file.
    auto clip = [&](const char* name) {
        return audio.LoadClip(dir / (std::string(name) + ".wav"), log);
    };
    sound.background.clip = clip("background");
    sound.button.clip = clip("button");
    sound.jump.clip = clip("jump");
    sound.coin.clip = clip("coin");
    sound.magnet.clip = clip("magnet");
    sound.obstacle.clip = clip("obstacle");
    sound.fall.clip = clip("fall");
    sound.passLevel.clip = clip("passLevel");
    sound.rewarded.clip = clip("rewarded");
    sound.unlock.clip = clip("unlock");
    sound.tick.clip = clip("tick");
}

// The roster's templates hang, inactive, under the manager's own object, so they survive scene
// loads with it (and go with a copy that removes itself).
void BuildCharacterManager(Scene& scene, const GameContent& content) {
    GameObject& object = scene.CreateObject("CharacterManager");
    auto& manager = object.AddComponent<CharacterManager>();
    if (content.characters.characters.empty()) return;
    GameObject& roster = object.CreateChild("Characters");
    roster.SetActive(false);
    const CharacterLooks& looks = content.Looks(scene.engine().log());
    const std::vector<CharacterEntry>& entries = content.characters.characters;
    manager.characters.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CharacterEntry& entry = entries[i];
        const CharacterLooks::Look& look = looks.looks[i];
        manager.characters.push_back(&scene.CreateTemplate(
            entry.name, [&entry, &look](GameObject& o) { BuildCharacter(o, entry, look); },
            roster));
    }
}

}  // namespace

void BuildAppManagers(Scene& scene, const GameContent& content) {
    // The characters' looks that came after the first scene (the web's later files) are put on
    // the balls as the next scene opens.
    content.TakeLaterArt(scene.engine().log());
    // A manager kept from an earlier scene is not built again: the copy would only remove
    // itself, and a reload would make and drop the whole roster each time.
    const Scene& kept = scene.engine().scenes().persistentScene();
    auto missing = [&kept](std::string_view name) { return kept.Find(name) == nullptr; };
    if (missing("CoinManager")) {
        GameObject& coins = scene.CreateObject("CoinManager");
        coins.AddComponent<Quillmoor::CoinManager>();
        // On the wallet's object, which only the first scene's copy keeps: it starts once.
        coins.AddComponent<KeepScreenAwake>();
    }
    if (missing("DailyRewardManager")) {
        scene.CreateObject("DailyRewardManager").AddComponent<Quillmoor::DailyRewardManager>();
    }
    if (missing("ShareManager")) {
        auto& share = scene.CreateObject("ShareManager").AddComponent<Quillmoor::ShareManager>();
        share.appUrl = content.app.AppUrl();
        share.titterAddress = content.app.tweetComposer;
        share.fbAppID = content.app.facebookAppId;
        share.pictureUrl = content.app.feedPicture;
        share.feedDialogAddress = content.app.feedDialog;
    }
    if (missing("SoundManager")) BuildSoundManager(scene, content);
    if (missing("CharacterManager")) BuildCharacterManager(scene, content);
}
