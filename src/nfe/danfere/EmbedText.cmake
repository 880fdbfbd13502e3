# Turns a text file into a C++ raw string literal, so a file kept readable in
# the source tree (the DANFE template) is compiled into the program.
# Usage: cmake -DIN=<file> -DOUT=<file.inc> -P EmbedText.cmake
# Keep the text under 64 KiB: longer literals draw -Woverlength-strings.
file(READ "${IN}" _text)
string(FIND "${_text}" ")fisc_embed\"" _clash)
if(NOT _clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the raw-string delimiter )fisc_embed\"")
endif()
file(WRITE "${OUT}.tmp" "R\"fisc_embed(${_text})fisc_embed\"\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
