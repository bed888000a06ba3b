# Script mode: writes OUTPUT, a C++ source defining NAMESPACE::all() (declared
# in HEADER) over the files listed in FILES (";"-separated), each named by its
# file name without extension. NAMESPACE and HEADER default to the icons'.
#
#   cmake -DOUTPUT=out.cpp -DFILES="a.svg;b.svg" -P EmbedFiles.cmake

if(NOT NAMESPACE)
    set(NAMESPACE EmbeddedIcons)
endif()
if(NOT HEADER)
    set(HEADER resources/EmbeddedIcons.h)
endif()

set(body "// Generated at build time from src/resources; do not edit.\n#include \"${HEADER}\"\n\nnamespace\n{\n")
set(entries "")
set(index 0)

foreach(file IN LISTS FILES)
    get_filename_component(name "${file}" NAME_WE)
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND body "const unsigned char data${index}[] = { ${bytes} 0 };\n")
    string(APPEND entries "        { \"${name}\", data${index}, ${size} },\n")
    math(EXPR index "${index} + 1")
endforeach()

string(APPEND body "}\n\nconst std::vector<${NAMESPACE}::File>& ${NAMESPACE}::all()\n{\n    static const std::vector<File> files {\n${entries}    };\n    return files;\n}\n")

file(WRITE "${OUTPUT}.tmp" "${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
