# The content manifest: one "<sha256> <size> <path>" line per file of a content folder, which
# the program checks at start so that a damaged or missing file is named before it is used.
#
# As a script it writes the manifest of a folder:
#   cmake -DCONTENT_DIR=DIR -DOUTPUT=DIR/content.manifest -P cmake/ContentManifest.cmake
# (add -DSOURCE=FILE.cpp to also write it as C++ for the program to carry). A content folder
# given with --content-dir may bring its own content.manifest written this way.
#
# Included from CMakeLists.txt it defines rollway_content_manifest(TARGET DIR), which makes
# TARGET carry the manifest of DIR, written again at build time whenever a file in DIR changes.

if(CMAKE_SCRIPT_MODE_FILE)
    file(GLOB_RECURSE files RELATIVE "${CONTENT_DIR}" "${CONTENT_DIR}/*")
    list(SORT files)
    set(manifest "")
    foreach(f IN LISTS files)
        if(f STREQUAL "content.manifest")
            continue()
        endif()
        file(SHA256 "${CONTENT_DIR}/${f}" digest)
        file(SIZE "${CONTENT_DIR}/${f}" size)
        string(APPEND manifest "${digest} ${size} ${f}\n")
    endforeach()

    # Written only when different, so an unchanged folder rebuilds nothing.
    function(write_if_changed path text)
        if(EXISTS "${path}")
            file(READ "${path}" old)
            if(old STREQUAL text)
                return()
            endif()
        endif()
        file(WRITE "${path}" "${text}")
    endfunction()

    if(OUTPUT)
        write_if_changed("${OUTPUT}" "${manifest}")
    endif()
    if(SOURCE)
        write_if_changed("${SOURCE}"
"// Written by cmake/ContentManifest.cmake from the content folder at build time.
#include <string_view>

std::string_view BuiltContentManifest() {
    return R\"manifest(${manifest})manifest\";
}
")
    endif()
    return()
endif()

function(rollway_content_manifest target dir)
    file(GLOB_RECURSE content_files CONFIGURE_DEPENDS "${dir}/*")
    # The list itself is a dependency: a deleted file leaves every other one older than the
    # manifest, and only the changed list tells the build to write it again.
    set(listing "${CMAKE_CURRENT_BINARY_DIR}/content.files")
    string(REPLACE ";" "\n" listing_text "${content_files}")
    if(EXISTS "${listing}")
        file(READ "${listing}" old_listing)
    endif()
    if(NOT old_listing STREQUAL listing_text)
        file(WRITE "${listing}" "${listing_text}")
    endif()
    set(text "${CMAKE_CURRENT_BINARY_DIR}/content.manifest")
    set(source "${CMAKE_CURRENT_BINARY_DIR}/generated/ContentManifestData.cpp")
    add_custom_command(
        OUTPUT "${source}" "${text}"
        COMMAND ${CMAKE_COMMAND} -DCONTENT_DIR=${dir} -DOUTPUT=${text} -DSOURCE=${source}
                -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        DEPENDS ${content_files} ${listing} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        COMMENT "Writing the content manifest of ${dir}"
        VERBATIM)
    target_sources(${target} PRIVATE "${source}")
endfunction()
