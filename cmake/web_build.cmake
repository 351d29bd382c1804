# The browser build's host and program (included from src/CMakeLists.txt under emcmake).
zarnith_library(zarnith_host host
  "/host/(desktop_host|leak_check|sdl/sdl_(window_system|display|desktop_input_source|gamepads|gl_window_port)|gl/gl_context)\\.cpp$")
target_link_libraries(zarnith_host PUBLIC zarnith_platform)
target_include_directories(zarnith_host PRIVATE ${STB_INCLUDE_DIR})
# OpenAL Soft's extension header, which emscripten lacks.
target_include_directories(zarnith_host PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/host/web/include)
target_compile_definitions(zarnith_host PRIVATE ZARNITH_GLES ZARNITH_WITHOUT_ZLIB)

# The browser program: zarnith.js and zarnith.wasm, with the data set packed into
# zarnith.data for the page's loader. The page itself is web/index.html (scripts/web puts
# them together).
add_executable(zarnith_web web_main.cpp)
set_target_properties(zarnith_web PROPERTIES OUTPUT_NAME zarnith SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/site)
target_link_libraries(zarnith_web PRIVATE zarnith_app zarnith_host)
target_compile_definitions(zarnith_web PRIVATE ZARNITH_VERSION="${PROJECT_VERSION}")
target_link_options(zarnith_web PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1
  -sEXPORTED_FUNCTIONS=_main,_zarnithStart,_zarnithGameState -sEXPORTED_RUNTIME_METHODS=ccall,FS
  -lopenal -lidbfs.js --js-library=${CMAKE_CURRENT_SOURCE_DIR}/host/web/web_page.js)
set_property(TARGET zarnith_web APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/host/web/web_page.js)
if(ZARNITH_WEB_DATA_DIR)
  target_link_options(zarnith_web PRIVATE "--preload-file=${ZARNITH_WEB_DATA_DIR}@/data")
  set_property(TARGET zarnith_web APPEND PROPERTY LINK_DEPENDS ${ZARNITH_WEB_DATA_DIR})
endif()
# The page beside the program, so that the site folder is complete.
add_custom_command(TARGET zarnith_web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/index.html ${PROJECT_BINARY_DIR}/site/index.html)
