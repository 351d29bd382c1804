# The browser build's host and program (included from src/CMakeLists.txt under emcmake).
zarnith_library(zarnith_host host
  "/host/(desktop_host|leak_check|sdl/sdl_(window_system|display|desktop_input_source|gamepads|gl_window_port)|gl/gl_context)\\.cpp$")
target_link_libraries(zarnith_host PUBLIC zarnith_platform)
target_include_directories(zarnith_host PRIVATE ${STB_INCLUDE_DIR})
target_include_directories(zarnith_host PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/host/web/include)
target_compile_definitions(zarnith_host PRIVATE ZARNITH_GLES ZARNITH_WITHOUT_ZLIB)
