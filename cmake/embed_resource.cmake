# Turns a data file into a C++ source holding its bytes, so the program
# carries the file inside itself.
#   cmake -DINPUT=<file> -DOUTPUT=<source> -DNAME=<symbol> -P embed_resource.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
       "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated from ${INPUT} at build time; do not edit.
#include <cstddef>

namespace orvo::recursos {
extern const unsigned char ${NAME}[];
extern const std::size_t ${NAME}Tamanho;
const unsigned char ${NAME}[] = {
    ${bytes}0x00};
const std::size_t ${NAME}Tamanho = ${size};
} // namespace orvo::recursos
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
