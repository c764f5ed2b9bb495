# The WebAssembly build (the wasm preset, with Emscripten): the same
# interpreter sources, with the browser's own parts where a native brix uses
# the machine's. What differs is chosen here and in src/start and
# src/window, never by conditions inside the interpreter:
#
# - the terminal: term/web/input.cpp takes lines and keys from the page
#   instead of standard input, and term/web/signals.cpp handles no signals;
# - errors: WebAssembly's exceptions (-fwasm-exceptions, set by the preset);
# - the stack: start/web/large_stack.cpp runs on the module's own stack;
# - the window: window/canvas draws into a <canvas> (src/window/CMakeLists.txt);
# - files: Emscripten's in-memory file system, filled by the page.
#
# Two programs are linked from the same objects: brix.js with brix.wasm for
# the page (web/), and brix-node.js, one file with the module inside, for
# running brix under Node in the tests (tests/web).

# Swaps the native terminal sources in `variable` for the browser's.
function(brix_web_core_sources variable)
  set(sources ${${variable}})
  list(FILTER sources EXCLUDE REGEX "/term/(input|signals)\\.cpp$")
  file(GLOB web_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/term/web/*.cpp)
  list(APPEND sources ${web_sources})
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()

# The module's stack, on which BRIX recursion runs: the depth check measures
# it (see start/web/large_stack.cpp).
set(BRIX_WEB_STACK_BYTES 16777216 CACHE STRING "Bytes of the WebAssembly module's stack")

# Link options that both programs share. C++ errors are WebAssembly's own
# exceptions: with Emscripten's JavaScript ones every call that may unwind
# passes through a JavaScript function, and the browser's stack would take
# only a few dozen levels of BRIX recursion. brix waits for the page's lines
# and keys synchronously (web/brix-worker.js blocks its worker on
# Atomics.wait), so no Asyncify is needed.
#
# EXIT_RUNTIME: the module tells its host when brix ends (onExit).
set(brix_web_common_link_options
    -fwasm-exceptions
    -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=33554432
    -sTOTAL_STACK=${BRIX_WEB_STACK_BYTES}
    -sMODULARIZE=1
    -sEXPORT_NAME=createBrix
    -sFORCE_FILESYSTEM=1
    "-sEXPORTED_RUNTIME_METHODS=['FS']")

# `target` becomes the page's program: brix.js and brix.wasm.
function(brix_web_page_program target)
  target_link_options(${target} PRIVATE ${brix_web_common_link_options} -sENVIRONMENT=web,worker)
endfunction()

# `target` becomes the program for Node: one .js file with the module inside
# (Node 20 cannot load the separate .wasm by its path) that reaches the real
# file system.
function(brix_web_node_program target)
  target_link_options(${target} PRIVATE ${brix_web_common_link_options} -sENVIRONMENT=node -sSINGLE_FILE=1
                      -sNODERAWFS=1)
endfunction()

# `target` is a build tool run under Node at build time (the bootstrap
# embedder): real files, one .js file.
function(brix_web_build_tool target)
  target_link_options(${target} PRIVATE -sENVIRONMENT=node -sSINGLE_FILE=1 -sNODERAWFS=1 -sEXIT_RUNTIME=1)
endfunction()
