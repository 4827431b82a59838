# What the web build ships besides the module: the content packaged into rollway.data, and the
# page's own files, all in the site folder ROLLWAY_WEB_SITE that a static server publishes.

set(ROLLWAY_WEB_CONTENT ${CMAKE_BINARY_DIR}/content)
set(ROLLWAY_WEB_CONTENT_STAMP ${CMAKE_BINARY_DIR}/content.stamp)
file(GLOB ROLLWAY_WEB_CONTENT_INPUTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*.json
     ${CMAKE_SOURCE_DIR}/content/fonts/* ${CMAKE_SOURCE_DIR}/content/sounds/*)
add_custom_command(
    OUTPUT ${ROLLWAY_WEB_CONTENT_STAMP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ROLLWAY_WEB_CONTENT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ROLLWAY_WEB_CONTENT}/fonts
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/content/levels.json ${ROLLWAY_WEB_CONTENT}/
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/content/fonts/GameFont.ttf
            ${ROLLWAY_WEB_CONTENT}/fonts/
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/content/sounds
            ${ROLLWAY_WEB_CONTENT}/sounds
    COMMAND ${CMAKE_COMMAND} -E touch ${ROLLWAY_WEB_CONTENT_STAMP}
    DEPENDS ${ROLLWAY_WEB_CONTENT_INPUTS}
    COMMENT "Staging the web content")
add_custom_target(rollway_web_content DEPENDS ${ROLLWAY_WEB_CONTENT_STAMP})
