# Writes the PNG files given in INPUTS as C++ byte arrays into OUTPUT, one
# array per file named kPng_<file name without extension>.
# Run as: cmake -DOUTPUT=... -DINPUTS="a.png;b.png" -P embed_png.cmake
set(content "// Generated from the PNG files in res/icons; do not edit.\n#include <cstddef>\n\n")
foreach(input IN LISTS INPUTS)
  get_filename_component(name "${input}" NAME_WE)
  file(READ "${input}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND content "extern const unsigned char kPng_${name}[] = {${bytes}};\n")
  string(APPEND content "extern const std::size_t kPng_${name}_size = sizeof kPng_${name};\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
