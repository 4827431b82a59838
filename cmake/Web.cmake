# The browser build: the game compiled by Emscripten into rollway.js + rollway.wasm, its content
# packaged as rollway.data, and our own page around it (web/). Included by the top-level list
# when the toolchain is Emscripten; the desktop's system libraries are not used here.

enable_language(C)

# Emscripten's clang 14 has coroutines only as the TS (platform/Coroutine.hpp) and warns that
# it will go away in a later clang.
target_compile_options(rollway_flags INTERFACE -Wno-deprecated-experimental-coroutine)
# The smallest module: optimised for size and across files at the link. The standard library's
# std::function keeps no type names for target_type() (nothing asks), the rest of RTTI stays.
target_compile_options(rollway_flags INTERFACE -Oz -flto)
target_compile_definitions(rollway_flags INTERFACE _LIBCPP_NO_RTTI)

# Header-only libraries come from the Debian packages, but /usr/include itself must stay out of
# the module's include path (its C library headers are not Emscripten's).
set(ROLLWAY_WEB_SYSINC ${CMAKE_BINARY_DIR}/sysinc)
file(MAKE_DIRECTORY ${ROLLWAY_WEB_SYSINC})
foreach(dir nlohmann stb)
    if(NOT EXISTS ${ROLLWAY_WEB_SYSINC}/${dir})
        file(CREATE_LINK /usr/include/${dir} ${ROLLWAY_WEB_SYSINC}/${dir} SYMBOLIC)
    endif()
endforeach()
add_library(rollway_sysinc INTERFACE)
target_include_directories(rollway_sysinc SYSTEM INTERFACE ${ROLLWAY_WEB_SYSINC})

add_library(rollway_platform STATIC ${ROLLWAY_PLATFORM_SOURCES})
target_include_directories(rollway_platform PUBLIC src)
target_link_libraries(rollway_platform PUBLIC rollway_flags rollway_sysinc)

add_library(rollway_render STATIC ${ROLLWAY_RENDER_SOURCES})
target_link_libraries(rollway_render PUBLIC rollway_platform)

# The desktop links Debian's libstb for these; here they are compiled in, without our warnings.
add_library(rollway_stb STATIC src/platform/backends/web/StbImplementations.c)
target_link_libraries(rollway_stb PRIVATE rollway_sysinc)
target_compile_options(rollway_stb PRIVATE -w -Oz -flto)

# Emscripten's OpenAL speaks Web Audio, so the OpenAL backend serves as it is.
add_library(rollway_web STATIC ${ROLLWAY_WEB_SOURCES} ${ROLLWAY_OPENAL_SOURCES})
target_link_libraries(rollway_web PUBLIC rollway_platform rollway_render)

add_library(rollway_game STATIC ${ROLLWAY_GAME_SOURCES})
target_link_libraries(rollway_game PUBLIC rollway_platform)
# The content sits at the root of the module's in-memory file system.
target_compile_definitions(rollway_game PUBLIC ROLLWAY_CONTENT_DIR="/content")

include(cmake/WebContent.cmake)

file(GLOB WEB_APP_SOURCES CONFIGURE_DEPENDS app/web/*.cpp)
add_executable(rollway ${WEB_APP_SOURCES})
target_link_libraries(rollway PRIVATE rollway_game rollway_web rollway_stb)
set_target_properties(rollway PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(rollway PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
    -Oz -flto -sENVIRONMENT=web -sDISABLE_EXCEPTION_CATCHING=1 -sBINARYEN_EXTRA_PASSES=--converge
    # Only what the page uses of the loader: the page hands it the module and the content.
    -sMALLOC=emmalloc -sTEXTDECODER=2 -sDYNAMIC_EXECUTION=0
    # The renderer needs no WebGL extension (WebGL 2 has what it draws with): none is turned on
    # when the context is made, which costs the start a while under a software rasterizer. No
    # setjmp, no fullscreen or pointer lock, no GL errors beyond the browser's own.
    -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0 -sGL_SUPPORT_SIMPLE_ENABLE_EXTENSIONS=0
    -sGL_EXTENSIONS_IN_PREFIXED_FORMAT=0 -sGL_TRACK_ERRORS=0 -sSUPPORT_LONGJMP=0
    -sHTML5_SUPPORT_DEFERRING_USER_SENSITIVE_REQUESTS=0
    # The page makes the WebGL context while the module downloads and hands it over.
    -sGL_PREINITIALIZED_CONTEXT=1
    -sINCOMING_MODULE_JS_API=canvas,instantiateWasm,getPreloadedPackage,preinitializedWebGLContext,print,printErr,onAbort,preRun,postRun
    -sEXPORTED_FUNCTIONS=_main,_rollway_state,_malloc,_free
    --preload-file ${ROLLWAY_WEB_CONTENT}@/content)
set_property(TARGET rollway APPEND PROPERTY LINK_DEPENDS ${ROLLWAY_WEB_CONTENT_STAMP})
add_dependencies(rollway rollway_web_content)

# The site: module, page, icons, service worker; prints each file's size and the gzip total.
set(ROLLWAY_WEB_SITE ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Where the web build's site goes")
add_custom_target(rollway_site ALL
    COMMAND ${ROLLWAY_NODE} ${CMAKE_SOURCE_DIR}/tools/web/build_site.js ${CMAKE_BINARY_DIR}
            ${ROLLWAY_WEB_SITE} ${CMAKE_SOURCE_DIR} ${EMSCRIPTEN_ROOT_PATH}
    DEPENDS rollway
    COMMENT "Assembling the web site"
    VERBATIM)
