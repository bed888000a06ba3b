#!/usr/bin/env bash
# Checks that the layers of src/ include only downwards:
#
#   storage/    includes nothing of the layers above it
#   the model   (engine/ processors/ control/ cues/ project/) includes nothing
#               of the interface (ui/ app/), and its library compiles none of
#               the interface's sources
#
# Prints every include that breaks a rule, as file:line: include, and exits
# with 1 when there is one. Run by ctest as the test "layering".
#
#   scripts/check-layers.sh [src-folder]
set -euo pipefail

src="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src}"
cd "$src"

status=0

# Every quoted include of the given folders that names one of the given
# layers, with its file and line.
includesOf()
{
    local layers="$1"
    shift
    grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($layers)/" "$@" || true
}

report()
{
    local rule="$1" found="$2"

    if [ -n "$found" ]; then
        echo "$rule:"
        echo "$found" | sed 's/^/    /'
        status=1
    fi
}

report "storage/ includes a layer above it" \
    "$(includesOf 'engine|processors|control|cues|project|ui|app|scanner|resources' storage)"

report "the model includes the user interface" \
    "$(includesOf 'ui|app' engine processors control cues project)"

# The model library's source list, from its add_library to the closing
# parenthesis.
modelSources="$(sed -n '/^add_library(kestrum_model /,/)/p' CMakeLists.txt)"

if [ -z "$modelSources" ]; then
    echo "src/CMakeLists.txt: the model library's source list was not found"
    status=1
fi

report "the model library compiles sources of the user interface" \
    "$(echo "$modelSources" | grep -nE '^[[:space:]]*(ui|app)/' || true)"

if [ "$status" -eq 0 ]; then
    echo "The layers include only downwards."
fi

exit "$status"
