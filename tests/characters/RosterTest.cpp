/*
 * Follows the character roster from its text to the ball that wears it. The parser is fed the
 * authored file, broken texts and texts at the limits, and its error, which names the entry and
 * the field, is searched for the expected part. Later tests start the screen or the game and
 * follow the bought flags, the stored selection and the single manager across scene changes. The
 * selection is kept as it was stored and brought into range where it is used, so an index outside
 * the roster is no error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "characters/CharacterRoster.hpp"
#include "support/Characters.hpp"

namespace {

// --- The authored roster ---------------------------------------------------------------------

TEST(AuthoredRoster, TenOrMoreCharactersTwoFreeAndPricesRisingFromAbout50ToAbout2000) {
    std::string error;
    // On failure the result tests as false and the reason is left in error, which the assertion
    // prints.
    auto roster = LoadCharacterRoster(DefaultContentDirectory() / "characters.json", error);
    ASSERT_TRUE(roster) << error;
    const auto& list = roster->characters;
    ASSERT_GE(list.size(), 10u);
    int free = 0;
    std::int32_t lowest = 0, highest = 0, previous = 0;
    for (const CharacterEntry& c : list) {
        SCOPED_TRACE(c.name);
        if (c.free) {
            ++free;
            continue;
        }
        // Two equal prices fail as well. Free characters have left the round by now, so their
        // price does not count in the order.
        EXPECT_GT(c.price, previous);  // in the order a player can afford them
        previous = c.price;
        // 0 stands for not set yet; the check above wants each price over the last, and so over 0,
        // which keeps the two apart.
        lowest = lowest == 0 ? c.price : lowest;
        highest = c.price;
        EXPECT_GE(static_cast<int>(c.look.colors.size()), ColorsOf(c.look.pattern));
    }
    EXPECT_EQ(free, 2);
    EXPECT_GE(lowest, 30);
    EXPECT_LE(lowest, 100);
    EXPECT_GE(highest, 1500);
    EXPECT_LE(highest, 2500);
    EXPECT_TRUE(list[0].free);  // the default selection is the player's from the start
}

// --- Errors name the character and the field -------------------------------------------------

TEST(RosterParse, NamesTheProblem) {
    // A valid entry, put before a broken one so that the message has to count to characters[1].
    const std::string ok =
        R"({"name": "A", "price": 5, "free": false, "look": {"pattern": "plain", "colors": ["#FFFFFF"]}})";
    // The error only has to contain the expected part, so the wording around it may change.
    struct Case {
        std::string text;
        const char* expected;
    };
    // 3000000000 is whole but over the largest 32-bit value, 2147483647, and is refused like -1
    // and 1.5. In several texts the look is empty too; the message expected there names the
    // earlier field.
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"[]", "\"characters\" is missing"},
        {R"({"characters": []})", "at least one character"},
        {R"({"characters": [3]})", "characters[0]: \"character\" must be an object"},
        {R"({"characters": [)" + ok + R"(, {"price": 1, "free": false, "look": {}}]})",
         "characters[1]: \"name\" is missing"},
        {R"({"characters": [{"name": "", "price": 1, "free": true, "look": {}}]})",
         "\"name\" must be a non-empty string"},
        {R"({"characters": [{"name": "B", "price": -1, "free": false, "look": {}}]})",
         "characters[0]: \"price\" must be a whole number"},
        {R"({"characters": [{"name": "B", "price": 3000000000, "free": false, "look": {}}]})",
         "\"price\" must be a whole number"},
        {R"({"characters": [{"name": "B", "price": 1.5, "free": false, "look": {}}]})",
         "\"price\" must be a whole number"},
        {R"({"characters": [{"name": "B", "price": 1, "free": "no", "look": {}}]})",
         "\"free\" must be true or false"},
        {R"({"characters": [{"name": "B", "price": 1, "free": true}]})", "\"look\" is missing"},
        {R"({"characters": [{"name": "B", "price": 1, "free": true, "look": {"pattern": "cube", "colors": []}}]})",
         "\"look.pattern\" must be one of plain, stripes"},
        {R"({"characters": [{"name": "B", "price": 1, "free": true, "look": {"pattern": "stripes", "colors": ["#FFFFFF"]}}]})",
         "\"look.colors\" needs 2 colours"},
        {R"({"characters": [{"name": "B", "price": 1, "free": true, "look": {"pattern": "plain", "colors": ["white"]}}]})",
         "\"look.colors\" holds a colour that is not"},
        {R"({"characters": [{"name": "B", "price": 1, "free": true, "look": {"pattern": "plain", "colors": ["#GGGGGG"]}}]})",
         "holds a colour that is not"},
        {R"({"characters": [{"name": "B", "price": 1, "free": true, "look": {"pattern": "pool", "colors": ["#000000", "#FFFFFF"], "number": 100}}]})",
         "\"look.number\" must be an integer from 0 to 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(ParseCharacterRoster(c.text, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// --- Limits: the roster's size, its keys and its first choice --------------------------------

std::string Character(const std::string& name, bool free = false) {
    // The name goes into the JSON as it stands, so it must hold no quote or backslash.
    return R"({"name": ")" + name + R"(", "price": 10, "free": )" + (free ? "true" : "false") +
           R"(, "look": {"pattern": "plain", "colors": ["#FFFFFF"]}})";
}

std::string Roster(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The first entry is made free, because a roster whose first character is not free is
        // refused; a test of another limit would otherwise fail for that reason.
        list += (i ? ", " : "") + Character(names[i], i == 0);
    }
    return R"({"characters": [)" + list + "]}";
}

TEST(RosterLimits, RefusedNamingTheEntry) {
    std::vector<std::string> many;
    // Ball0 to Ball256 are 257 different names, so it is the count that gets refused.
    for (int i = 0; i < 257; ++i) many.push_back("Ball" + std::to_string(i));
    struct Case {
        const char* name;
        std::string text;
        const char* expected;
    };
    // Reserved keys are compared without regard to ASCII case, since a name becomes a store key in
    // capitals: a character called quillmoor_coins would share its flag with the balance. A
    // repeated name is reported at the later entry, which points back to the earlier one.
    const Case cases[] = {
        {"more than 256", Roster(many), "\"characters\" holds 257 characters; at most 256"},
        {"the wallet's key", Roster({"Pearl", "quillmoor_coins"}),
         "characters[1]: \"name\" quillmoor_coins is the store's key of the wallet's coins"},
        {"the selection's key", Roster({"Pearl", "Quillmoor_Current_Character"}),
         "characters[1]: \"name\" Quillmoor_Current_Character is the store's key of the "
         "selected character"},
        {"the progress key", Roster({"MaxPassedLevel"}),
         "characters[0]: \"name\" MaxPassedLevel is the store's key of the stored progress"},
        {"an ad id's key", Roster({"Pearl", "u_bannerid"}),
         "characters[1]: \"name\" u_bannerid is the store's key of an ad id"},
        {"the same name twice", Roster({"Pearl", "Ace", "Ace"}),
         "characters[2]: \"name\" Ace is the same key as characters[1]"},
        {"names equal but for case", Roster({"Pearl", "ace", "Ace"}),
         "characters[2]: \"name\" Ace is the same key as characters[1]"},
        {"a first character that is not free",
         R"({"characters": [)" + Character("Ace") + ", " + Character("Pearl", true) + "]}",
         "characters[0]: \"free\" must be true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(ParseCharacterRoster(c.text, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }

    // One name fewer makes 256, the most that is accepted. The accented names below are split into
    // two literals because a hex escape takes in every hex digit that follows, and the c of clair
    // is one.
    many.pop_back();
    std::string error;
    auto most = ParseCharacterRoster(Roster(many), error);
    ASSERT_TRUE(most) << error;
    EXPECT_EQ(most->characters.size(), 256u);
    // Accented capitals are not folded: only ASCII letters are.
    EXPECT_TRUE(ParseCharacterRoster(Roster({"Pearl",
                                             "\xc3\xa9"
                                             "clair",
                                             "\xc3\x89"
                                             "clair"}),
                                     error))
        << error;
}

TEST(RosterParse, FileErrorsNameTheFile) {
    const auto dir = std::filesystem::temp_directory_path() / "rollway-roster-test";
    std::filesystem::create_directories(dir);
    std::string error;
    // The folder is there but the file is not, which is why remove_all at the end matters: a file
    // left behind would make the next run fail here.
    EXPECT_FALSE(LoadCharacterRoster(dir / "characters.json", error));
    EXPECT_NE(error.find("characters.json: cannot be read"), std::string::npos) << error;
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the load reads it.
    std::ofstream(dir / "characters.json") << R"({"characters": [{"name": "X"}]})";
    EXPECT_FALSE(LoadCharacterRoster(dir / "characters.json", error));
    EXPECT_NE(error.find((dir / "characters.json").string() + ": characters[0]: \"price\""),
              std::string::npos)
        << error;
    std::filesystem::remove_all(dir);
}

// --- Flags and the manager -------------------------------------------------------------------

TEST(CharacterFlags, NamesDifferingOnlyInCaseShareOneBoughtFlag) {
    // The parser refuses two such names, so the roster is handed over ready made to show what the
    // shared flag does.
    CharacterRun run(ContentWithRoster(
        TestRoster({{"Pearl", 0, true}, {"Comet", 100, false}, {"COMET", 200, false}})));
    run.h().prefs().SetInt("QUILLMOOR_COINS", 100);
    run.Start();
    CharacterInfo& lower = run.info(*run.row()[1]);
    CharacterInfo& upper = run.info(*run.row()[2]);
    EXPECT_EQ(lower.characterName, "COMET");
    EXPECT_FALSE(upper.IsUnlocked());
    // Pays 100 of the 100 coins and sets the flag COMET. The other character reads the same flag,
    // so its Unlock succeeds with no coins left and does not ask for its 200.
    EXPECT_TRUE(lower.Unlock());
    EXPECT_EQ(run.h().prefs().GetInt("COMET", 0), 1);
    EXPECT_TRUE(upper.IsUnlocked());
    EXPECT_TRUE(upper.Unlock());
    EXPECT_EQ(run.wallet().Coins(), 0);
}

TEST(CharacterFlags, AFirstStartHasSelectionZeroAndOnlyFreeCharactersUnlocked) {
    CharacterRun run;
    run.Start();
    EXPECT_EQ(run.manager().SelectedIndex(), 0);
    for (const platform::GameObject* copy : run.row()) {
        EXPECT_EQ(run.info(*copy).IsUnlocked(), run.info(*copy).isFree);
    }
}

TEST(CharacterManagerLife, ASecondManagerDestroysItselfAndTheFirstRosterStaysInUse) {
    CharacterRun run;
    run.Start();
    CharacterManager* first = CharacterManager::Instance();
    // Kept to compare addresses later: a roster built anew beside this one would have other
    // templates.
    const platform::GameObject* firstTemplate = first->characters.at(0);
    // The gameplay scene places its own copy.
    run.h().engine().scenes().LoadScene("Gameplay");
    run.h().Step(2);
    EXPECT_EQ(CharacterManager::Instance(), first);
    EXPECT_EQ(first->characters.at(0), firstTemplate);
    // Counted in the active and the persistent scene together, since a manager that outlives a
    // scene change may not be among the active scene's objects.
    int managers = 0;
    for (platform::Scene* s :
         {&run.h().engine().activeScene(), &run.h().engine().scenes().persistentScene()}) {
        for (platform::GameObject* root : s->RootObjects()) {
            std::vector<CharacterManager*> found;
            root->GetComponentsInChildren(found, true);
            managers += static_cast<int>(found.size());
        }
    }
    EXPECT_EQ(managers, 1);
    // And back: the screen still lays out the first roster.
    run.h().engine().scenes().LoadScene("Character");
    run.h().Step(2);
    EXPECT_EQ(run.row().size(), first->characters.size());
}

TEST(CharacterManagerLife, SettingTheSelectionStoresItAtOnce) {
    CharacterRun run;
    run.Start();
    run.manager().SetSelectedIndex(7);
    EXPECT_EQ(run.h().prefs().GetInt("QUILLMOOR_CURRENT_CHARACTER", 0), 7);
    // An index outside the roster is stored as given; bringing it into range is left to the code
    // that uses it.
    run.manager().SetSelectedIndex(-2);
    EXPECT_EQ(run.manager().SelectedIndex(), -2);
}

// --- The ball wears the choice ---------------------------------------------------------------

TEST(BallWearsCharacter, TheGameplayBallTakesTheStoredCharactersMeshAndMaterialClamped) {
    struct Case {
        std::int32_t stored;
        int expected;  // -1: the last
    };
    for (const Case c : {Case{0, 0}, Case{4, 4}, Case{50, -1}, Case{-3, 0}}) {
        SCOPED_TRACE(c.stored);
        CharacterRun run;
        run.h().prefs().SetInt("QUILLMOOR_CURRENT_CHARACTER", c.stored);
        run.h().Load("Gameplay");
        run.h().Step();
        const auto& roster = CharacterManager::Instance()->characters;
        const std::size_t index =
            c.expected < 0 ? roster.size() - 1 : static_cast<std::size_t>(c.expected);
        const platform::GameObject& look = *roster[index];
        PlayerController& ball = *PlayerController::Instance();
        EXPECT_EQ(ball.meshFilter->mesh, look.GetComponent<platform::MeshFilter>()->mesh);
        // The material is compared by address, so the ball must use the template's shared material
        // itself and not a copy that looks the same.
        EXPECT_EQ(ball.meshRender->sharedMaterial(),
                  look.GetComponent<platform::MeshRenderer>()->sharedMaterial());
        // Size, probes and collisions stay those of the plain ball.
        EXPECT_NEAR(ball.GetSize().y, 1.0f, 1e-4f);
    }
}

TEST(BallWearsCharacter, AChoiceOnTheScreenIsWornAfterSelect) {
    CharacterRun run;
    run.h().Load("Gameplay");
    run.h().Step();
    // The title screen's character button, then a step and select.
    run.h().engine().scenes().LoadScene("Character");
    run.h().Step(2);
    run.h().input().Key(platform::Key::Right);
    run.Settle();
    // The log keeps what came before, so the ad must be absent here for its entry after the tap to
    // mean anything.
    ASSERT_FALSE(run.h().log().Contains("UNITY full-screen ad"));
    run.Tap(run.scroller().selectButonObject);
    // The choice is followed by the full-screen ad.
    EXPECT_TRUE(run.h().log().Contains("UNITY full-screen ad"));
    run.h().Step();
    ASSERT_EQ(run.h().scene().name(), "Gameplay");
    const platform::GameObject& look = *CharacterManager::Instance()->characters[1];
    EXPECT_EQ(PlayerController::Instance()->meshRender->sharedMaterial(),
              look.GetComponent<platform::MeshRenderer>()->sharedMaterial());
}

TEST(BallWearsCharacter, WithoutARosterTheBallKeepsItsOwnLook) {
    // This content is built from a level alone, so the ball keeps the material it was made with.
    GameplayHarness g(ContentWith({TestLevel(1, 100)}));
    g.Start();
    PlayerController& ball = *PlayerController::Instance();
    ASSERT_NE(ball.meshRender->sharedMaterial(), nullptr);
    EXPECT_EQ(ball.meshRender->sharedMaterial()->name(), "Ball");
}

}  // namespace
