# Writes the pictures of the icon files given in INPUTS as C++ byte arrays
# into OUTPUT, one array per file named kIcon_<file name without extension>.
# Each file holds one picture (res/icons/draw_icons.py); its array is that
# picture as an icon resource holds it (the bitmap and its mask), without the
# file's directory.
# Run as: cmake -DOUTPUT=... -DINPUTS="a.ico;b.ico" -P embed_icons.cmake
set(content "// Generated from the icon files in res/icons; do not edit.\n#include <cstddef>\n\n")
foreach(input IN LISTS INPUTS)
  get_filename_component(name "${input}" NAME_WE)
  # The directory: reserved 0, type 1 (an icon), one picture; its entry gives
  # the picture's size in bytes and where it starts.
  file(READ "${input}" directory LIMIT 22 HEX)
  string(SUBSTRING "${directory}" 0 12 head)
  if(NOT head STREQUAL "000001000100")
    message(FATAL_ERROR "${input} is no icon file of one picture")
  endif()
  set(fields)
  foreach(at 28 36)  # the entry's size and offset, 4 bytes each, least significant first
    set(value 0)
    foreach(byte 3 2 1 0)
      math(EXPR digit "${at} + 2 * ${byte}")
      string(SUBSTRING "${directory}" ${digit} 2 hex)
      math(EXPR value "${value} * 256 + 0x${hex}")
    endforeach()
    list(APPEND fields ${value})
  endforeach()
  list(GET fields 0 size)
  list(GET fields 1 offset)
  file(READ "${input}" hex OFFSET ${offset} LIMIT ${size} HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR digits "${digits} / 2")
  if(NOT digits EQUAL size)
    message(FATAL_ERROR "${input} ends inside its picture")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND content "extern const unsigned char kIcon_${name}[] = {${bytes}};\n")
  string(APPEND content "extern const std::size_t kIcon_${name}_size = sizeof kIcon_${name};\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
