# Warnings for our own targets only; third-party headers come in as SYSTEM.
# The test build (FISC_SANITIZE, scripts/test.sh) makes them errors.
option(FISC_WERROR "Treat warnings as errors" ${FISC_SANITIZE})

function(fisc_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
    -Wconversion -Wsign-conversion)
  # GCC 12 at -O2 reports its own library's inlined code: reading a file
  # through istreambuf_iterator (null dereference) and string concatenation
  # (restrict, GCC bug 105329). Both are fixed in GCC 13; only the optimized
  # builds see them, since the analysis needs the optimizer.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Wno-null-dereference -Wno-restrict>)
  endif()
  if(FISC_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
