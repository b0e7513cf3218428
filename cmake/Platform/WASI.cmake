# The WebAssembly System Interface as a CMake platform (wasm32-wasi), for the toolchain file beside it.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set(CMAKE_STATIC_LIBRARY_PREFIX lib)
set(CMAKE_STATIC_LIBRARY_SUFFIX .a)
set(UNIX 1)
