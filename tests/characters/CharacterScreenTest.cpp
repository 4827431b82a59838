/*
 * Runs the character screen in a harness and checks the row of character copies, the shop buttons,
 * the keys and the layout. A test writes any preferences it needs, starts the screen, sends
 * touches or keys, steps frames and then reads the row, the widgets or the preferences. Dragging
 * moves the row, a release picks the nearest copy and starts a timed snap to the centre, and the
 * end of the snap starts the spin. Buying stores a flag under the character's name and takes
 * coins; selecting stores the index and opens the game.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include <algorithm>
#include <string>

#include "ads/UnityAdsFull.hpp"
#include "characters/CharacterKeys.hpp"
#include "platform/core/Screen.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/core/Time.hpp"
#include "platform/graphics/Camera.hpp"
#include "platform/services/ads/AdKits.hpp"
#include "platform/services/ads/TestAdNetwork.hpp"
#include "support/Characters.hpp"

namespace {

using platform::GameObject;

// A null object counts as hidden, and so does an active one under an inactive parent, because the
// hierarchy is asked.
bool Shown(const GameObject* o) {
    return o && o->activeInHierarchy();
}

// --- The row at start ------------------------------------------------------------------------

TEST(CharacterRow, TheStoredCharacterSitsInTheCentreEnlargedAndPulledForward) {
    CharacterRun run;
    // Goes in before Start, which uses the stored index to decide which copy is centred.
    run.h().prefs().SetInt("QUILLMOOR_CURRENT_CHARACTER", 3);
    run.Start();
    CharacterScroller& s = run.scroller();
    ASSERT_EQ(run.row().size(), run.manager().characters.size());
    ASSERT_GE(run.row().size(), 10u);
    EXPECT_EQ(run.currentIndex(), 3);
    for (std::size_t i = 0; i < run.row().size(); ++i) {
        const GameObject& copy = *run.row()[i];
        EXPECT_EQ(run.info(copy).characterSequenceNumber, static_cast<int>(i));
        // Copy i lies i - 3 spacings from the base: copy 0 three to the left, copy 3 on it, copy 4
        // one to the right.
        EXPECT_NEAR(run.x(copy), s.characterPosition.x + s.spaceBetweenCharacters * (float(i) - 3),
                    1e-4f);
    }
    const platform::Transform& centre = run.current().transform();
    EXPECT_NEAR(centre.localScale().x, s.originalScale.x * s.maxCharacterScale, 1e-5f);
    EXPECT_NEAR(centre.position().z, s.characterPosition.z + s.movingAmount, 1e-5f);
    EXPECT_NEAR(run.row()[2]->transform().localScale().x, s.originalScale.x, 1e-5f);
    EXPECT_TRUE(s.isCurrentCharRotating);
}

TEST(CharacterRow, AStoredIndexOutsideTheRosterIsBroughtIntoIt) {
    struct Case {
        std::int32_t stored;
        bool last;
    };
    // In a row of ten, 99 and the largest 32-bit value would both give index 9, and -4 gives 0.
    for (const Case c : {Case{99, true}, Case{-4, false}, Case{2147483647, true}}) {
        SCOPED_TRACE(c.stored);
        CharacterRun run;
        run.h().prefs().SetInt("QUILLMOOR_CURRENT_CHARACTER", c.stored);
        run.Start();
        const int expected = c.last ? static_cast<int>(run.row().size()) - 1 : 0;
        EXPECT_EQ(run.currentIndex(), expected);
        EXPECT_NEAR(run.x(run.current()), run.centreX(), 1e-4f);
        // The stored value itself is left as it was.
        EXPECT_EQ(run.manager().SelectedIndex(), c.stored);
    }
}

TEST(CharacterRow, LockedCopiesAreTintedLockedAndOthersUnlockedEachThroughItsOwnMaterial) {
    CharacterRun run;
    // The bought flag is stored under the character's name in capitals and goes in before Start,
    // so that the copy is tinted as unlocked from the beginning.
    run.h().prefs().SetInt("ACE", 1);  // bought earlier
    run.Start();
    CharacterScroller& s = run.scroller();
    for (const GameObject* copy : run.row()) {
        const CharacterInfo& info = run.info(*copy);
        SCOPED_TRACE(info.characterName);
        const auto* r = copy->GetComponent<platform::MeshRenderer>();
        // Without an instance of its own, tinting one copy would tint every object that uses the
        // shared material.
        EXPECT_TRUE(r->hasInstanceMaterial());
        EXPECT_TRUE(SameColor(CharacterRun::Tint(*copy),
                              info.IsUnlocked() ? s.unlockColor : s.lockedColor));
        // The shared look keeps its white, so the ball in play is not tinted.
        EXPECT_TRUE(SameColor(r->sharedMaterial()->color(), {1, 1, 1, 1}));
    }
    EXPECT_TRUE(run.info(*run.row()[2]).IsUnlocked());  // ACE
    EXPECT_FALSE(run.info(*run.row()[3]).IsUnlocked());
}

// --- Dragging and snapping -------------------------------------------------------------------

TEST(CharacterDrag, ATapOrAShortDragBelowTheThresholdNeitherMovesNorSnaps) {
    CharacterRun run;
    run.Start();
    const float before = run.x(run.current());
    run.h().input().Tap(500, 1100);
    run.h().Step(2);
    // 4 pixels, in slow steps that never pass 5 from the press.
    run.Drag(500, 504, 8);
    run.Settle();
    EXPECT_EQ(run.currentIndex(), 0);
    EXPECT_FLOAT_EQ(run.x(run.current()), before);
    EXPECT_FALSE(run.scroller().isMoving);
    EXPECT_TRUE(run.scroller().isCurrentCharRotating);
}

TEST(CharacterDrag, SlowMovesAddUpUntilTheyPassTheThreshold) {
    CharacterRun run;
    run.Start();
    const float before = run.x(run.current());
    // One pixel a frame: below 5 for four frames, then the row moves.
    run.h().input().Press(500, 1100);
    for (int i = 1; i <= 6; ++i) run.h().input().Move(500.0f - static_cast<float>(i), 1100);
    // Seven frames take the press and the six moves, one event a frame. The finger is still down
    // at the end, so isMoving has not been cleared by a finished snap.
    run.h().Step(7);
    EXPECT_TRUE(run.scroller().isMoving);
    EXPECT_LT(run.x(run.current()), before);
}

TEST(CharacterDrag, ADragLeftScrollsToALaterCharacterAndTheSnapCentresItInSnappingTime) {
    for (float pixels : {300.0f, 700.0f, 1000.0f}) {
        SCOPED_TRACE(pixels);
        CharacterRun run;
        run.Start();
        CharacterScroller& s = run.scroller();
        run.Drag(900, 900 - pixels, 10);
        // Read right after the release: the copy to be centred is already chosen while it is still
        // on its way.
        GameObject& chosen = run.current();
        EXPECT_GT(run.currentIndex(), 0);
        // The snap covers its distance in snappingTime whatever that distance is.
        run.h().StepSeconds(s.snappingTime - run.h().step() * 1.5f);
        // One and a half frames before the end of the snap the copy is still off centre; three
        // more frames take it past the end.
        EXPECT_GT(std::fabs(run.x(chosen) - run.centreX()), 0.0f);
        run.h().Step(3);
        EXPECT_NEAR(run.x(chosen), run.centreX(), 1e-4f);
        EXPECT_NEAR(chosen.transform().localScale().x, s.originalScale.x * s.maxCharacterScale,
                    1e-3f);
        EXPECT_NEAR(chosen.transform().position().z, s.characterPosition.z + s.movingAmount, 1e-3f);
        EXPECT_TRUE(s.isCurrentCharRotating);
        // Neighbours are back to the small scale at the row's depth.
        const int i = run.currentIndex();
        const GameObject& left = *run.row()[static_cast<std::size_t>(i - 1)];
        EXPECT_NEAR(left.transform().localScale().x, s.originalScale.x * s.minCharacterScale,
                    1e-3f);
        EXPECT_NEAR(left.transform().position().z, s.characterPosition.z, 1e-3f);
        EXPECT_NEAR(run.x(left), run.centreX() - s.spaceBetweenCharacters, 1e-3f);
    }
}

// A flick of the same share of the screen's width moves the row as far on any screen, also
// when the touches come every other frame, as on a busy phone.
TEST(CharacterDrag, AShortFlickMovesOneCharacterOnAnyScreenWhateverTheTouchRate) {
    for (int width : {540, 1080, 1071, 2160}) {
        for (int framesPerMove : {1, 2}) {
            SCOPED_TRACE(std::to_string(width) + " wide, a move every " +
                         std::to_string(framesPerMove) + " frames");
            CharacterRun run;
            platform::Screen& screen = run.h().engine().screen();
            // The size is set before Start so that the screen opens at this width; a height of
            // twice the width keeps the shape the same in each round.
            screen.width = width;
            screen.height = width * 2;
            run.Start();
            const int first = run.currentIndex();
            // 120 CSS pixels of a 412 wide phone, in four moves.
            const float travel = 0.29f * static_cast<float>(width);
            // 0.29 of the width is 313 pixels at 1080 and 157 at 540, so the finger covers the
            // same share of each screen. Starting at 0.7 it ends at 0.41 and stays on the screen.
            const float x = 0.7f * static_cast<float>(width),
                        y = 0.6f * static_cast<float>(width * 2);
            auto& input = run.h().input();
            input.Press(x, y);
            for (int k = 1; k <= 4; ++k)
                input.Wait(framesPerMove - 1).Move(x - travel * static_cast<float>(k) / 4, y);
            // The release repeats the x of the last move, so it adds no travel of its own.
            input.Wait(1).Release(x - travel, y);
            // With a move every second frame the press, eight frames of moves, the wait and the
            // release make 11 frames; 4 * 2 + 4 = 12 covers them, and 8 covers the 7 at one move a
            // frame.
            run.h().Step(4 * framesPerMove + 4);
            run.Settle();
            EXPECT_EQ(run.currentIndex(), first + 1);
        }
    }
}

TEST(CharacterDrag, ADragRightPastTheFirstCharacterSnapsBackToIt) {
    CharacterRun run;
    run.Start();
    run.Drag(100, 1000, 10);
    run.Settle();
    EXPECT_EQ(run.currentIndex(), 0);
    EXPECT_NEAR(run.x(run.current()), run.centreX(), 1e-4f);
}

TEST(CharacterDrag, WhileGameTimeStandsStillADragMovesNothingAndAReleaseHalfwaySnapsToTheEarlier) {
    CharacterRun run;
    run.h().prefs().SetInt("QUILLMOOR_CURRENT_CHARACTER", 4);
    run.Start();
    CharacterScroller& s = run.scroller();
    // Put the row exactly between characters 3 and 4.
    for (GameObject* copy : run.row()) {
        // Moving the row right by half a spacing puts copy 3 half a spacing left of the centre and
        // copy 4 as far to its right.
        s.MoveAndScaleCharacter(copy->transform(), {s.spaceBetweenCharacters * 0.5f, 0, 0});
    }
    const float before = run.x(*run.row()[3]);
    // At scale 0 the frame time is 0, so the 300 pixels of drag move nothing. A speed got by
    // dividing by that time would not be finite, hence the check on each x.
    run.h().time().SetTimeScale(0);
    run.Drag(500, 200, 6);
    for (const GameObject* copy : run.row()) {
        EXPECT_TRUE(std::isfinite(copy->transform().position().x));
    }
    EXPECT_FLOAT_EQ(run.x(*run.row()[3]), before);
    // The snap has begun but needs game time to go on, so isMoving stays true until the scale is
    // back at 1 and Settle lets it finish.
    EXPECT_TRUE(s.isMoving);
    EXPECT_EQ(run.currentIndex(), 3);  // the tie goes to the earlier copy
    run.h().time().SetTimeScale(1);
    run.Settle();
    EXPECT_NEAR(run.x(*run.row()[3]), run.centreX(), 1e-4f);
}

TEST(CharacterDrag, ASecondFlickDuringASnapStillEndsCentred) {
    CharacterRun run;
    run.Start();
    run.Drag(900, 500, 6);
    run.h().Step(3);  // the first snap is under way
    // If the first snap went on beside the second, both would move the row and it could end off
    // centre.
    run.Drag(900, 300, 6);
    run.Settle();
    EXPECT_NEAR(run.x(run.current()), run.centreX(), 1e-4f);
}

TEST(CharacterDrag, ASnapPlaysTheTickSound) {
    CharacterRun run;
    run.Start();
    run.sound().tick.clip = run.Clip("tick", 5);
    run.Drag(900, 500, 6);
    EXPECT_EQ(run.sound().tick.simultaneousPlayCount, 1);
}

// --- The spin --------------------------------------------------------------------------------

TEST(CharacterSpin, TheCentredCharacterSpinsAtRotatingSpeed) {
    CharacterRun run;
    run.Start();
    // The angles are subtracted as they are, which works because the turn within this second does
    // not pass 360.
    const float before = run.current().transform().localEulerAngles().y;
    run.h().StepSeconds(1);
    const float after = run.current().transform().localEulerAngles().y;
    // The spin makes about 50 degrees a second, under one degree a frame, so the slack of 1.5
    // allows for a frame more or less.
    EXPECT_NEAR(after - before, run.scroller().rotatingSpeed * 1.0f, 1.5f);
}

TEST(CharacterSpin, ADragTurnsASpinOf350DegreesBackThroughEveryAngleInAbout1Point9Seconds) {
    CharacterRun run;
    run.Start();
    GameObject& spun = run.current();
    // Spin for 7 seconds: 350 degrees.
    run.h().StepSeconds(7 - run.h().step() * 0.5f);
    // The angle has to be close to 360 here: only then do the short way up, 10 degrees, and the
    // long way down, 350, differ so much.
    ASSERT_NEAR(spun.transform().localEulerAngles().y, 350, 1.5f);
    // A drag that moves the row a little, then back to where it started.
    run.h().input().Press(500, 1100).Move(520, 1100).Release(520, 1100);
    run.h().Step(3);
    // Two conditions are checked as one: the spin has stopped, and the drag was too short to
    // centre another character.
    EXPECT_FALSE(run.scroller().isCurrentCharRotating || &run.current() != &spun);
    float lowest = 360;
    float previous = 360;
    int frames = 0;
    // 400 frames bound the loop should the angle never reach 0; otherwise it ends near 0 or when
    // the end of the snap starts the spin again.
    while (spun.transform().localEulerAngles().y > 0.01f && frames < 400) {
        const float y = spun.transform().localEulerAngles().y;
        // Downwards through every angle, never the short way round.
        EXPECT_LE(y, previous + 1e-3f);
        previous = y;
        lowest = std::min(lowest, y);
        run.h().Step();
        ++frames;
        if (run.scroller().isCurrentCharRotating) break;  // the snap ended and spins it again
    }
    // A jump straight to 0 would end the loop with the lowest angle still near 350, so this shows
    // that angles in between were passed.
    EXPECT_LT(lowest, 300.0f);
}

TEST(CharacterSpin, TheResetTakesTheDistanceOver180Seconds) {
    CharacterRun run;
    run.Start();
    CharacterScroller& s = run.scroller();
    GameObject& spun = run.current();
    // The spin is stopped first, because it would turn the same transform while the reset turns it
    // back.
    s.StopRotateCurrentCharacter(false);
    spun.transform().SetLocalEulerAngles({0, 350, 0});
    s.StartSequence(s.ResetingCharRotation(spun.transform()));
    // 350 degrees at 180 a second take 1.94 s. At 0.1 s before the end about 18 degrees are left,
    // well over 5; 0.05 s past it the angle is 0.
    const float expected = 350.0f / 180.0f;
    run.h().StepSeconds(expected - 0.1f);
    EXPECT_GT(spun.transform().localEulerAngles().y, 5.0f);
    run.h().StepSeconds(0.15f);
    EXPECT_NEAR(spun.transform().localEulerAngles().y, 0, 1e-3f);
}

// --- Buying and choosing ---------------------------------------------------------------------

TEST(CharacterShop, BelowThePriceTheUnlockButtonIsHiddenAndNotInteractable) {
    CharacterRun run;
    // One coin below Ace's price of 50: the smallest shortfall, which has to be enough to hide the
    // button.
    run.h().prefs().SetInt("QUILLMOOR_COINS", 49);
    run.h().prefs().SetInt("QUILLMOOR_CURRENT_CHARACTER", 2);  // Ace, 50
    run.Start();
    run.h().Step();
    CharacterScroller& s = run.scroller();
    EXPECT_FALSE(Shown(s.unlockButtonObject));
    EXPECT_FALSE(s.unlockBtn->interactable);
    EXPECT_FALSE(Shown(s.selectButonObject));
    EXPECT_TRUE(Shown(s.characterPriceUI));
    EXPECT_EQ(s.characterPriceTxt->text, "50");
    EXPECT_EQ(s.totalCoinsTxt->text, "49");
}

TEST(CharacterShop, UnlockingWithExactlyThePriceLeavesNothingAndTheSelectButtonReplacesIt) {
    CharacterRun run;
    // Exactly the price, so the comparison must let equal amounts through.
    run.h().prefs().SetInt("QUILLMOOR_COINS", 50);
    run.h().prefs().SetInt("QUILLMOOR_CURRENT_CHARACTER", 2);  // Ace, 50
    run.Start();
    run.h().Step();
    run.sound().unlock.clip = run.Clip("unlock", 5);
    CharacterScroller& s = run.scroller();
    ASSERT_TRUE(Shown(s.unlockButtonObject));
    EXPECT_TRUE(s.unlockBtn->interactable);
    EXPECT_TRUE(SameColor(CharacterRun::Tint(run.current()), s.lockedColor));
    EXPECT_EQ(s.unlockPriceTxt->text, "50");

    run.Tap(s.unlockButtonObject);
    EXPECT_EQ(run.wallet().Coins(), 0);
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(run.h().prefs().GetInt("QUILLMOOR_COINS", -1), 0);
    EXPECT_EQ(run.h().prefs().GetInt("ACE", 0), 1);
    EXPECT_FALSE(Shown(s.unlockButtonObject));
    EXPECT_TRUE(Shown(s.selectButonObject));
    EXPECT_TRUE(SameColor(CharacterRun::Tint(run.current()), s.unlockColor));
    EXPECT_EQ(run.sound().unlock.simultaneousPlayCount, 1);
    // A bought character that is not free still shows what it cost.
    run.h().Step(2);
    EXPECT_TRUE(Shown(s.characterPriceUI));
    EXPECT_EQ(s.characterPriceTxt->text, "50");
    EXPECT_EQ(s.totalCoinsTxt->text, "0");
}

TEST(CharacterShop, UnlockingAnOwnedOrFreeCharacterKeepsTheBalance) {
    CharacterRun run;
    run.h().prefs().SetInt("QUILLMOOR_COINS", 500);
    run.h().prefs().SetInt("STRIKER", 1);
    run.Start();
    // Unlock answers true for a character that is already owned or free without taking coins, so
    // calling it again costs nothing.
    for (std::size_t i : {0u, 1u, 3u}) {  // free, free, bought
        SCOPED_TRACE(i);
        EXPECT_TRUE(run.info(*run.row()[i]).Unlock());
        EXPECT_EQ(run.wallet().Coins(), 500);
    }
    // A free character is unlocked by its own data; no flag is written for it.
    EXPECT_FALSE(run.h().prefs().HasKey("PEARL"));
}

TEST(CharacterShop, FreeCharactersHideThePriceAndOfferSelect) {
    CharacterRun run;
    run.Start();
    run.h().Step();
    CharacterScroller& s = run.scroller();
    EXPECT_FALSE(Shown(s.characterPriceUI));
    EXPECT_TRUE(Shown(s.selectButonObject));
    EXPECT_FALSE(Shown(s.unlockButtonObject));
    EXPECT_EQ(s.characterNameTxt->text, "PEARL");
}

TEST(CharacterShop, SelectStoresTheCentredCharacterAndReturnsToTheGame) {
    CharacterRun run;
    run.Start();
    run.Drag(900, 600, 8);  // one to the right: Candy, free
    run.Settle();
    ASSERT_EQ(run.currentIndex(), 1);
    run.sound().button.clip = run.Clip("button", 5);
    run.Tap(run.scroller().selectButonObject);
    EXPECT_EQ(run.h().prefs().GetInt("QUILLMOOR_CURRENT_CHARACTER", -1), 1);
    EXPECT_EQ(run.sound().button.simultaneousPlayCount, 2);  // select's and back's
    EXPECT_EQ(run.h().scene().name(), "Gameplay");
}

// Opened first (as with --scene Character), the screen still has the full-screen ad that select
// asks for, and it shows.
TEST(CharacterShop, OpenedFirstSelectStillShowsTheFullScreenAd) {
    CharacterRun run;
    platform::AdScript& script = run.h().ads().script();
    script.fill = true;
    // Equal bounds fix the delay at 0.2 s, so 0.3 s of frames after Start are enough for the ad to
    // be ready when select is tapped.
    script.minLatency = script.maxLatency = 0.2f;
    script.viewer = platform::AdScript::Viewer::WatchToEnd;
    run.Start();
    ASSERT_NE(UnityAdsFull::Instance(), nullptr);
    run.h().StepSeconds(0.3f);
    run.Tap(run.scroller().selectButonObject);
    EXPECT_EQ(run.h().ads().counts().placementShows, 1);
    ASSERT_NE(run.h().ads().showing(), nullptr);
    EXPECT_EQ(run.h().ads().showing()->kind, platform::TestAdNetwork::Kind::Placement);
    EXPECT_FALSE(run.h().log().Contains("Video failed to show"));
    // The scene has changed while the ad is still showing, so the return to the game does not wait
    // for the end of the ad.
    EXPECT_EQ(run.h().scene().name(), "Gameplay");
    run.h().Step();
    EXPECT_EQ(UnityAdsFull::Instance(), run.h().Find<UnityAdsFull>()) << "one copy stays";
}

TEST(CharacterShop, BackReturnsWithoutChangingTheSelection) {
    CharacterRun run;
    run.h().prefs().SetInt("QUILLMOOR_CURRENT_CHARACTER", 1);
    run.Start();
    run.Drag(900, 500, 8);
    run.Settle();
    run.Tap(run.h().scene().Find("BackBtn"));
    // The drag centred another character, but that alone writes nothing, so the stored 1 stays.
    EXPECT_EQ(run.h().prefs().GetInt("QUILLMOOR_CURRENT_CHARACTER", -1), 1);
    EXPECT_EQ(run.h().scene().name(), "Gameplay");
}

// --- Keys ------------------------------------------------------------------------------------

TEST(CharacterKeysTest, ArrowsStepOneCharacterEnterBuysOrSelectsEscapeGoesBack) {
    CharacterRun run;
    run.h().prefs().SetInt("QUILLMOOR_COINS", 60);
    run.Start();
    // The path through the row is 0, 1, 2, a purchase there, then 1, 0 and 0 again. Settle follows
    // each step to the side, so that one snap is over before the next key.
    run.h().input().Key(platform::Key::Right);
    run.Settle();
    EXPECT_EQ(run.currentIndex(), 1);
    EXPECT_NEAR(run.x(run.current()), run.centreX(), 1e-4f);
    run.h().input().Key(platform::Key::D);
    run.Settle();
    EXPECT_EQ(run.currentIndex(), 2);
    run.h().input().Key(platform::Key::Enter);  // buys Ace
    run.h().Step(2);
    EXPECT_EQ(run.wallet().Coins(), 10);
    run.h().input().Key(platform::Key::A);
    run.Settle();
    EXPECT_EQ(run.currentIndex(), 1);
    run.h().input().Key(platform::Key::Left);
    run.Settle();
    run.h().input().Key(platform::Key::Left);  // already the first
    run.Settle();
    EXPECT_EQ(run.currentIndex(), 0);
    run.h().input().Key(platform::Key::Escape);
    run.h().Step(2);
    EXPECT_EQ(run.h().scene().name(), "Gameplay");
    // Enter bought a character but did not select it, and Escape stores nothing, so the key was
    // never written.
    EXPECT_EQ(run.h().prefs().GetInt("QUILLMOOR_CURRENT_CHARACTER", -1), -1);
}

TEST(CharacterKeysTest, EnterSelectsAnOwnedCharacter) {
    CharacterRun run;
    run.h().prefs().SetInt("QUILLMOOR_CURRENT_CHARACTER", 1);
    run.Start();
    run.h().input().Key(platform::Key::Left);
    run.Settle();
    run.h().input().Key(platform::Key::Enter);
    run.h().Step(2);
    EXPECT_EQ(run.h().prefs().GetInt("QUILLMOOR_CURRENT_CHARACTER", -1), 0);
    EXPECT_EQ(run.h().scene().name(), "Gameplay");
}

// --- The screen's layout ---------------------------------------------------------------------

bool Overlap(const platform::Rect& a, const platform::Rect& b) {
    constexpr float kSlack = 0.5f;  // pixels: touching edges are fine
    // Rectangles overlap when they do so on both axes by more than the slack: an edge at 100.3
    // against one at 100 passes, since 100 is not below 99.8.
    return a.xMin() < b.xMax() - kSlack && b.xMin() < a.xMax() - kSlack &&
           a.yMin() < b.yMax() - kSlack && b.yMin() < a.yMax() - kSlack;
}

// Where the centred character is drawn: its bounds' corners through the camera.
platform::Rect DrawnRect(platform::SceneHarness& h, const GameObject& copy) {
    const platform::Camera* camera = h.Find<platform::Camera>();
    const platform::Bounds b = copy.GetComponent<platform::MeshRenderer>()->bounds();
    const platform::Vector3 lo = b.min(), hi = b.max();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    // The bits of the number pick the low or the high side per axis: corner 5 is binary 101, so
    // high x, low y, high z. All eight are taken, because the depth of a corner can change where
    // it lands on the screen.
    for (int corner = 0; corner < 8; ++corner) {
        const platform::Vector3 p{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y,
                                  corner & 4 ? hi.z : lo.z};
        const platform::Vector3 s = camera->WorldToScreenPoint(p);
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

TEST(CharacterLayout, ButtonsKeepClearOfTheCentredCharacterAndABannerAtEveryWindowShape) {
    struct Shape {
        int width, height;
    };
    for (const Shape shape : {Shape{1280, 720}, Shape{1024, 768}, Shape{700, 500}, Shape{540, 960},
                              Shape{400, 900}, Shape{450, 1050}}) {
        for (const bool banner : {false, true}) {
            SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height) +
                         (banner ? " with a banner" : ""));
            CharacterRun run;
            platform::Screen& screen = run.h().engine().screen();
            screen.width = shape.width;
            screen.height = shape.height;
            run.h().prefs().SetInt("QUILLMOOR_CURRENT_CHARACTER", 2);  // locked: unlock shows
            // Far more than Ace's 50, so the unlock button shows and the tap further down really
            // buys.
            run.h().prefs().SetInt("QUILLMOOR_COINS", 5000);
            if (banner) {
                platform::UnityKit& unity = run.h().engine().ads().unity();
                unity.Initialize("test-game", true);
                unity.ShowBanner("Banner");
            }
            run.Start();
            const platform::Rect band = run.h().engine().ads().bannerArea(screen);
            // Without a banner the band has no height, and the overlap checks below skip it by
            // that.
            EXPECT_EQ(band.height > 0, banner);
            const platform::Rect character = DrawnRect(run.h(), run.current());
            const GameObject* unlock = run.scroller().unlockButtonObject;
            ASSERT_TRUE(Shown(unlock));
            std::vector<const GameObject*> widgets{unlock};
            for (const char* name : {"BackBtn", "Coins", "Title", "Name", "Price"}) {
                widgets.push_back(run.h().scene().Find(name));
            }
            for (std::size_t i = 0; i < widgets.size(); ++i) {
                ASSERT_NE(widgets[i], nullptr);
                const platform::Rect r =
                    widgets[i]->GetComponent<platform::RectTransform>()->screenRect();
                const std::string name = widgets[i]->name();
                EXPECT_FALSE(Overlap(r, character)) << name << " covers the character";
                EXPECT_FALSE(band.height > 0 && Overlap(r, band)) << name << " under the banner";
                EXPECT_GE(r.xMin(), -0.5f) << name;
                EXPECT_GE(r.yMin(), -0.5f) << name;
                EXPECT_LE(r.xMax(), static_cast<float>(shape.width) + 0.5f) << name;
                EXPECT_LE(r.yMax(), static_cast<float>(shape.height) + 0.5f) << name;
                // Starting at i + 1 compares each pair once: six widgets make 15 pairs.
                for (std::size_t j = i + 1; j < widgets.size(); ++j) {
                    const platform::Rect other =
                        widgets[j]->GetComponent<platform::RectTransform>()->screenRect();
                    EXPECT_FALSE(Overlap(r, other)) << name << " and " << widgets[j]->name();
                }
            }
            // The select button takes the unlock button's place.
            run.Tap(unlock);
            ASSERT_TRUE(Shown(run.scroller().selectButonObject));
            const platform::Rect select =
                run.scroller()
                    .selectButonObject->GetComponent<platform::RectTransform>()
                    ->screenRect();
            EXPECT_FALSE(Overlap(select, character)) << "select covers the character";
            EXPECT_FALSE(band.height > 0 && Overlap(select, band)) << "select under the banner";
        }
    }
}

}  // namespace
