# What the web build ships besides the module: the content packaged into rollway.data, and the
# page's own files, all in the site folder ROLLWAY_WEB_SITE that a static server publishes.

# The screens' font is in content/ as its bake only (its glyph picture and metrics; the .ttf is
# in source-art/). The sounds go as IMA ADPCM, a quarter of their PCM size, which the
# engine's WAV reader decodes. The pictures (the art atlas, the glyphs) go as PNGs whose rows are
# stored uncompressed, each under the row filter that compresses smallest: the site's
# compression does better on those (brotli by a third) and they decode at once. The JSON files
# go without their layout, and the level table without its design notes (only the difficulty
# report reads them), so the start has less to read.
find_program(ROLLWAY_NODE NAMES node nodejs REQUIRED)
set(ROLLWAY_WEB_CONTENT ${CMAKE_BINARY_DIR}/content)
set(ROLLWAY_WEB_CONTENT_STAMP ${CMAKE_BINARY_DIR}/content.stamp)
# What the first screens do not need (the sounds, the characters' looks) goes in a pack of its
# own, which the page fetches after the game's first frame (tools/web/build_site.js packs it).
set(ROLLWAY_WEB_LATER ${CMAKE_BINARY_DIR}/later)
file(GLOB_RECURSE ROLLWAY_WEB_CONTENT_INPUTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
add_custom_command(
    OUTPUT ${ROLLWAY_WEB_CONTENT_STAMP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ROLLWAY_WEB_CONTENT}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/content ${ROLLWAY_WEB_CONTENT}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ROLLWAY_WEB_CONTENT}/sounds ${ROLLWAY_WEB_LATER}
    COMMAND ${ROLLWAY_NODE} ${CMAKE_SOURCE_DIR}/tools/web/adpcm.js ${CMAKE_SOURCE_DIR}/content/sounds
            ${ROLLWAY_WEB_LATER}/content/sounds
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ROLLWAY_WEB_LATER}/content/art
    COMMAND ${CMAKE_COMMAND} -E rename ${ROLLWAY_WEB_CONTENT}/art/looks.png
            ${ROLLWAY_WEB_LATER}/content/art/looks.png
    COMMAND ${CMAKE_COMMAND} -E rename ${ROLLWAY_WEB_CONTENT}/art/looks.json
            ${ROLLWAY_WEB_LATER}/content/art/looks.json
    COMMAND ${ROLLWAY_NODE} ${CMAKE_SOURCE_DIR}/tools/web/repack_png.js ${ROLLWAY_WEB_CONTENT}
    COMMAND ${ROLLWAY_NODE} ${CMAKE_SOURCE_DIR}/tools/web/repack_png.js ${ROLLWAY_WEB_LATER}
    COMMAND ${ROLLWAY_NODE} ${CMAKE_SOURCE_DIR}/tools/web/compact_json.js ${ROLLWAY_WEB_CONTENT}
            --drop DesignedMoves
    COMMAND ${ROLLWAY_NODE} ${CMAKE_SOURCE_DIR}/tools/web/compact_json.js ${ROLLWAY_WEB_LATER}
    COMMAND ${CMAKE_COMMAND} -E touch ${ROLLWAY_WEB_CONTENT_STAMP}
    DEPENDS ${ROLLWAY_WEB_CONTENT_INPUTS} ${CMAKE_SOURCE_DIR}/tools/web/adpcm.js
            ${CMAKE_SOURCE_DIR}/tools/web/repack_png.js ${CMAKE_SOURCE_DIR}/tools/web/compact_json.js
    COMMENT "Staging the web content"
    VERBATIM)
add_custom_target(rollway_web_content DEPENDS ${ROLLWAY_WEB_CONTENT_STAMP})
