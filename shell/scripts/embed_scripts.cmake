# Turns the injected page scripts into a C++ source of the build tree, so the executable carries
# them and reads nothing from disk at run time.
#   cmake -DOUT=<file.cpp> -DSCRIPTS="<a.js;b.js;...>" -P embed_scripts.cmake
# The scripts keep the order given: it is the order of injection.
set(body "")
set(entries "")
set(i 0)
foreach(script IN LISTS SCRIPTS)
  get_filename_component(name "${script}" NAME)
  file(READ "${script}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const unsigned char kScript${i}[] = {${bytes}0};\n")
  string(APPEND entries "    {std::string_view(\"${name}\"), std::string_view(reinterpret_cast<const char*>(kScript${i}), ${size})},\n")
  math(EXPR i "${i} + 1")
endforeach()
file(WRITE "${OUT}.tmp"
"// Generated from shell/scripts by embed_scripts.cmake. Do not edit; lives in the build tree.
#include \"injected_scripts.h\"

namespace quarvel::shell::platform {
namespace {
${body}
const InjectedScript kScripts[] = {
${entries}};
}  // namespace

std::span<const InjectedScript> injected_scripts() { return kScripts; }

}  // namespace quarvel::shell::platform
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
