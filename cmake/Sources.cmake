# The sources of each library, one list for the desktop and the browser builds alike. A folder
# under src/platform is an engine wing; a game folder is added to ROLLWAY_GAME_FOLDERS.

set(ROLLWAY_SRC ${CMAKE_SOURCE_DIR}/src)

# The engine: every wing of src/platform but the renderer and the backends.
file(GLOB_RECURSE ROLLWAY_PLATFORM_SOURCES CONFIGURE_DEPENDS ${ROLLWAY_SRC}/platform/*.cpp)
list(FILTER ROLLWAY_PLATFORM_SOURCES EXCLUDE REGEX "/platform/(backends|render)/")

# The renderer shared by the desktop and web backends (OpenGL ES 3.0 / WebGL 2).
file(GLOB_RECURSE ROLLWAY_RENDER_SOURCES CONFIGURE_DEPENDS ${ROLLWAY_SRC}/platform/render/*.cpp)

# One folder per backend; OpenAL serves the desktop and (through Emscripten) the web.
foreach(backend headless desktop web openal)
    string(TOUPPER ${backend} upper)
    file(GLOB_RECURSE ROLLWAY_${upper}_SOURCES CONFIGURE_DEPENDS
         ${ROLLWAY_SRC}/platform/backends/${backend}/*.cpp)
endforeach()

# The game: components, the autopilot, the app shell and the authored scenes.
set(ROLLWAY_GAME_FOLDERS game player autopilot ui ads shell characters scenes)
set(ROLLWAY_GAME_SOURCES)
foreach(folder ${ROLLWAY_GAME_FOLDERS})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ROLLWAY_SRC}/${folder}/*.cpp)
    list(APPEND ROLLWAY_GAME_SOURCES ${sources})
endforeach()

# The difficulty report (desktop and headless only).
file(GLOB_RECURSE ROLLWAY_REPORT_SOURCES CONFIGURE_DEPENDS ${ROLLWAY_SRC}/report/*.cpp)
