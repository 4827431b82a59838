# Desktop end-to-end tests: the real window under Xvfb, checked through screenshots. They are
# skipped (exit 77) when xvfb-run is missing; tools/setup installs it.
if(NOT ROLLWAY_TESTS)
    return()
endif()

# The checker is a program of its own; the test glob of the main build picks it up too.
set(ROLLWAY_CHECKER_SOURCE ${CMAKE_SOURCE_DIR}/tests/desktop/check_screenshot.cpp)
set(ROLLWAY_CLOSER_SOURCE ${CMAKE_SOURCE_DIR}/tests/desktop/close_window.cpp)
set(ROLLWAY_AD_SCREENS_SOURCE ${CMAKE_SOURCE_DIR}/tests/desktop/ad_screens.cpp)
set(ROLLWAY_CHARACTER_SCREENS_SOURCE ${CMAKE_SOURCE_DIR}/tests/desktop/character_screens.cpp)
get_target_property(ROLLWAY_TEST_SOURCES rollway_tests SOURCES)
list(REMOVE_ITEM ROLLWAY_TEST_SOURCES ${ROLLWAY_CHECKER_SOURCE} ${ROLLWAY_CLOSER_SOURCE}
     ${ROLLWAY_AD_SCREENS_SOURCE} ${ROLLWAY_CHARACTER_SCREENS_SOURCE})
set_target_properties(rollway_tests PROPERTIES SOURCES "${ROLLWAY_TEST_SOURCES}")

add_executable(check_screenshot ${ROLLWAY_CHECKER_SOURCE})
target_link_libraries(check_screenshot PRIVATE rollway_flags PkgConfig::STB)

# Sends a window the close request a window manager would (Xvfb has none).
find_package(X11 REQUIRED)
add_executable(close_window ${ROLLWAY_CLOSER_SOURCE})
target_link_libraries(close_window PRIVATE rollway_flags X11::X11)

set(ROLLWAY_DESKTOP_TEST_SCRIPT ${CMAKE_SOURCE_DIR}/tests/desktop/desktop_test.sh)
set(ROLLWAY_DESKTOP_TEST_DIR ${CMAKE_BINARY_DIR}/desktop-tests)

function(rollway_desktop_test name check)
    add_test(NAME ${name}
             COMMAND sh ${ROLLWAY_DESKTOP_TEST_SCRIPT} ${check} $<TARGET_FILE:rollway>
                     $<TARGET_FILE:check_screenshot> ${ROLLWAY_DESKTOP_TEST_DIR}/${check}
                     $<TARGET_FILE:close_window>)
    # One X server at a time: xvfb-run -a can race for a display number.
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180
                                            RESOURCE_LOCK xvfb)
endfunction()

rollway_desktop_test(Desktop.ScreenshotShowsGame shows-game)
rollway_desktop_test(Desktop.GroundIsPaintedWithoutDepthInPlay ground-painted)
rollway_desktop_test(Desktop.CapturesDifferOverTime frames-differ)
rollway_desktop_test(Desktop.NoDisplayFailsCleanly no-display)
rollway_desktop_test(Desktop.SizeFitsTheDisplay size-fits-display)
rollway_desktop_test(Desktop.ClosesOnRequest closes)
rollway_desktop_test(Desktop.QuietOutputAndStats quiet-output)
rollway_desktop_test(Desktop.IconifiedWindowSuspendsSound iconify-suspends-audio)
rollway_desktop_test(Desktop.DeathWritesAScreenshotOfTheWindow death-screenshot)
rollway_desktop_test(Desktop.BackKeyDialogQuitsTheGame back-key-quits)
rollway_desktop_test(Desktop.ADamagedSoundStopsTheGameBeforeItIsRead damaged-sound-stops)

# Picture programs: each plays a scenario in the real window, writes its picture and checks it
# where the scenario's things are drawn.
function(rollway_screens_test name program scenario)
    add_test(NAME ${name}
             COMMAND sh ${CMAKE_SOURCE_DIR}/tests/desktop/xvfb_screens.sh
                     $<TARGET_FILE:${program}> ${scenario} ${ROLLWAY_DESKTOP_TEST_DIR}/${program})
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 RESOURCE_LOCK xvfb)
endfunction()

# The test-mode ads drawn over the game: each scenario's picture is checked where the network
# puts its close button and banner, and the frame cost is printed.
add_executable(ad_screens ${ROLLWAY_AD_SCREENS_SOURCE})
target_link_libraries(ad_screens PRIVATE rollway_game rollway_headless rollway_desktop
                                         PkgConfig::STB)
foreach(scenario interstitial video revive banner)
    rollway_screens_test(Desktop.AdOverlay.${scenario} ad_screens ${scenario})
endforeach()

# The character screen at rest, mid-drag, on a locked character and after a purchase, and the
# ball wearing three characters in play.
add_executable(character_screens ${ROLLWAY_CHARACTER_SCREENS_SOURCE})
target_link_libraries(character_screens PRIVATE rollway_game rollway_headless rollway_desktop
                                                PkgConfig::STB)
foreach(scenario rest drag locked bought wear)
    rollway_screens_test(Desktop.CharacterScreens.${scenario} character_screens ${scenario})
endforeach()
