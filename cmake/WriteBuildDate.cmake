# Script mode: writes OUTPUT, a C++ source defining getBuildDateText() as the
# day of this build, "5 May 2023". Run at every build: the compiler's __DATE__
# would come from whatever cache entry ccache kept (it ignores the time
# macros here), so it may be months old. The file is replaced only when the
# day changes, so an unchanged day rebuilds nothing.
#
#   cmake -DOUTPUT=BuildDate.cpp -P WriteBuildDate.cmake

set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
string(TIMESTAMP day "%d")
string(TIMESTAMP month "%m")
string(TIMESTAMP year "%Y")
string(REGEX REPLACE "^0" "" day "${day}")
string(REGEX REPLACE "^0" "" month "${month}")
math(EXPR monthIndex "${month} - 1")
list(GET months ${monthIndex} monthName)

file(WRITE "${OUTPUT}.tmp"
    "// Generated at every build by cmake/WriteBuildDate.cmake; do not edit.\n"
    "#include \"app/main/BuildDate.h\"\n\n"
    "const char* getBuildDateText() { return \"${day} ${monthName} ${year}\"; }\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
