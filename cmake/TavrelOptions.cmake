# Build options shared by every target of the project.

option(TAVREL_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TAVREL_WERROR "Treat compiler warnings as errors" OFF)
option(TAVREL_BENCH "Build the benchmarks" ON)
option(TAVREL_FUZZ "Build fuzz targets with libFuzzer (needs clang)" OFF)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(TAVREL_WERROR)
  add_compile_options(-Werror)
endif()

if(TAVREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TAVREL_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "TAVREL_FUZZ needs clang (configure with CXX=clang++ CC=clang)")
endif()

# A fuzz build instruments everything it builds (the kit, the host, the
# module, the tools) for libFuzzer's coverage, not only the harnesses, and
# runs it under the sanitizers; the fuzz targets add libFuzzer itself.
# Modules (.tvx) are linked with every symbol resolved, except in a fuzz
# build: clang puts the sanitizers' runtime into the program only, where
# the modules find it when they are loaded.
set(TAVREL_MODULE_LINK_OPTIONS -Wl,--no-undefined)
if(TAVREL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  set(TAVREL_MODULE_LINK_OPTIONS)
endif()
