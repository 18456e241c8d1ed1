# WebAssembly build with Debian's emscripten (3.1.6): the library with the software extended
# real over the in-memory file layer, and the module for node and the page.
#   cmake --workflow --preset web
# Node reads the module's curves.wasm from disk (its fetch cannot load a file path); the page
# takes the same bytes from curves-wasm.js, since a page opened from a file:// address may fetch
# nothing at all.

set(CURVES_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "The emscripten installation")
include(${CURVES_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# emscripten's JavaScript optimiser, run at each link, finds the acorn parser of Debian's node
# packages only through NODE_PATH.
set(CURVES_NODE_MODULES /usr/share/nodejs CACHE PATH "node modules with acorn, for emscripten")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${CURVES_NODE_MODULES})

# The tests run the module under node.
find_program(CURVES_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CURVES_NODE} CACHE FILEPATH "Runs the target's programs")

# C++ exceptions carry every failure of a run to its handler: WebAssembly's own exception
# handling, which node 20 and current browsers have, costs nothing until one is thrown.
# The C++20 pieces its C++ library lacks come from src/web/StandardLibraryGaps.h.
get_filename_component(CURVES_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
# memcpy and memset as WebAssembly's own memory.copy and memory.fill (-mbulk-memory), which the
# same engines have, not as loops of loads and stores.
set(CMAKE_CXX_FLAGS_INIT
    "-fwasm-exceptions -mbulk-memory -include ${CURVES_SOURCE_ROOT}/src/web/StandardLibraryGaps.h")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions -mbulk-memory")
