# Writes a file's bytes as a C++ array: cmake -DINPUT=file -DOUTPUT=x.h -DNAME=ARRAY -P embed.cmake
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
       "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Made at build time from ${INPUT}.\n#pragma once\n\n"
     "inline const unsigned char ${NAME}[] = {\n${bytes}};\n")
