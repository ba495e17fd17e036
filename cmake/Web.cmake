# The browser build (emscripten): the same layers as the desktop build, with the platform's browser backend,
# Bullet and SDL2 built for WebAssembly by scripts/web, and emscripten's own OpenAL (Web Audio) and WebGL 2.
# The result goes to build/web: index.html, strokeblade.js, strokeblade.wasm and strokeblade.data (assets).

set(STROKEBLADE_WEB_BULLET "" CACHE PATH "Bullet built for WebAssembly (install prefix)")
set(STROKEBLADE_WEB_SDL2 "" CACHE PATH "SDL2 built for WebAssembly (install prefix)")
set(STROKEBLADE_WEB_OUT "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Where the page and its files go")
if(NOT EXISTS "${STROKEBLADE_WEB_BULLET}/include/bullet/btBulletDynamicsCommon.h")
  message(FATAL_ERROR "STROKEBLADE_WEB_BULLET does not hold Bullet for WebAssembly (scripts/web builds it)")
endif()
if(NOT EXISTS "${STROKEBLADE_WEB_SDL2}/lib/libSDL2.a")
  message(FATAL_ERROR "STROKEBLADE_WEB_SDL2 does not hold SDL2 for WebAssembly (scripts/web builds it)")
endif()

# The header-only libraries come from the Debian packages the desktop build uses; only their own folders are
# put on the include path, never /usr/include itself.
set(web_include ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${web_include})
foreach(dir nlohmann fmt stb)
  if(NOT EXISTS ${web_include}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${web_include}/${dir} SYMBOLIC)
  endif()
endforeach()

# Coroutines are still experimental in this emscripten's libc++ (see platform/Routine.h).
add_compile_options(-Wall -Wextra -fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)

add_library(strokeblade_web_deps INTERFACE)
target_include_directories(strokeblade_web_deps SYSTEM INTERFACE
  ${web_include} ${STROKEBLADE_WEB_BULLET}/include/bullet ${STROKEBLADE_WEB_SDL2}/include/SDL2)
target_compile_definitions(strokeblade_web_deps INTERFACE FMT_HEADER_ONLY)
target_link_libraries(strokeblade_web_deps INTERFACE
  ${STROKEBLADE_WEB_SDL2}/lib/libSDL2.a
  ${STROKEBLADE_WEB_BULLET}/lib/libBulletDynamics.a
  ${STROKEBLADE_WEB_BULLET}/lib/libBulletCollision.a
  ${STROKEBLADE_WEB_BULLET}/lib/libLinearMath.a
  openal idbfs.js)

strokeblade_layer(platform strokeblade_web_deps)
target_compile_definitions(strokeblade_platform PUBLIC
  STROKEBLADE_ASSETS_DIR="/assets"
  STROKEBLADE_VERSION="${PROJECT_VERSION}")
strokeblade_upper_layers()

set(page_dir ${CMAKE_SOURCE_DIR}/src/platform/web/page)
set(fonts /usr/share/fonts/truetype/dejavu)
add_executable(strokeblade_web src/main.cpp)
target_link_libraries(strokeblade_web PRIVATE strokeblade_game)
set_target_properties(strokeblade_web PROPERTIES
  OUTPUT_NAME strokeblade SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${STROKEBLADE_WEB_OUT})
target_link_options(strokeblade_web PRIVATE
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576
  -sFORCE_FILESYSTEM=1
  -sEXIT_RUNTIME=0
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','callMain','addRunDependency','removeRunDependency','UTF8ToString']"
  "-sEXPORTED_FUNCTIONS=['_main','_strokeblade_page_visibility','_strokeblade_page_touched','_strokeblade_page_status']"
  "SHELL:--pre-js ${page_dir}/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${fonts}/DejaVuSans.ttf@${fonts}/DejaVuSans.ttf"
  "SHELL:--preload-file ${fonts}/DejaVuSans-Bold.ttf@${fonts}/DejaVuSans-Bold.ttf")
# The packed assets are made at link time: a changed asset links again.
file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET strokeblade_web APPEND PROPERTY LINK_DEPENDS ${asset_files})
set_property(TARGET strokeblade_web APPEND PROPERTY LINK_DEPENDS ${page_dir}/pre.js)

# The page and its script are our own (emscripten's HTML template needs a minifier Debian does not ship).
add_custom_command(TARGET strokeblade_web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page_dir}/index.html ${page_dir}/page.js
          ${STROKEBLADE_WEB_OUT}/
  COMMAND ${CMAKE_COMMAND} -DOUT=${STROKEBLADE_WEB_OUT} -P ${CMAKE_SOURCE_DIR}/cmake/WebFiles.cmake)
