# Warnings for our own targets only; third-party headers come in as SYSTEM.
# The test build (FISC_SANITIZE, scripts/test.sh) makes them errors.
option(FISC_WERROR "Treat warnings as errors" ${FISC_SANITIZE})

function(fisc_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
    -Wconversion -Wsign-conversion)
  if(FISC_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
