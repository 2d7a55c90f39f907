# The checks builds, each in a build folder of its own and with clang (see docs/CHECKS.md):
#   -DQUILLMATE_SANITIZE=address  AddressSanitizer and UndefinedBehaviorSanitizer over the whole tree
#                                 (make test-asan)
#   -DQUILLMATE_SANITIZE=thread   ThreadSanitizer (make test-tsan)
#   -DQUILLMATE_FUZZ=ON           coverage for libFuzzer plus ASan and UBSan, and the fuzz_<target>
#                                 programs of tests/fuzz (make fuzz)
# The ordinary build sets none of them and needs no clang.
set(QUILLMATE_SANITIZE "" CACHE STRING "Sanitizers for the whole tree: address (with undefined) or thread")
option(QUILLMATE_FUZZ "Build the libFuzzer programs of tests/fuzz (clang)" OFF)

if(QUILLMATE_SANITIZE OR QUILLMATE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The sanitizer and fuzz builds need clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Whole stacks in reports; an undefined-behaviour finding stops the program like any other.
  add_compile_options(-fno-omit-frame-pointer -fno-sanitize-recover=all)
endif()

if(QUILLMATE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(QUILLMATE_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(QUILLMATE_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
elseif(QUILLMATE_SANITIZE)
  message(FATAL_ERROR "QUILLMATE_SANITIZE is address or thread, not ${QUILLMATE_SANITIZE}")
endif()
