#!/bin/sh
# Fails when a file under src/ includes a header from a layer above its own (or from a peer on
# the same line), so that the arrows between the source folders keep pointing down, or when a
# file outside src/device includes SDL (the device layer is the only code that touches the
# platform). The layers, lowest first; folders on one line are peers that know nothing of each
# other:
LAYERS='device
player
settings
chart audio render
library
menu
stage
game
online
app'
# Includes allowed against the order, each as "including file: included header" with the
# reason. Keep this empty: a new entry is a debt to pay back, not a way around the check.
KNOWN_EXCEPTIONS=''

cd "$(dirname "$0")/.."

rank() {
    echo "$LAYERS" | awk -v folder="$1" '{ for (i = 1; i <= NF; i++) if ($i == folder) print NR }'
}

violations=$(for dir in src/*/; do
    folder=$(basename "$dir")
    own=$(rank "$folder")
    if [ -z "$own" ]; then
        echo "src/$folder is in no layer: add it to LAYERS in tools/check_layers.sh"
        continue
    fi
    for file in "$dir"*; do
        [ -f "$file" ] || continue
        grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]*/[^"]*"' "$file" |
            sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1 \2/' |
            while read -r line header; do
                target=${header%%/*}
                [ "$target" = "$folder" ] && continue
                [ -d "src/$target" ] || continue  # a system or library header
                theirs=$(rank "$target")
                if [ -n "$theirs" ] && [ "$theirs" -lt "$own" ]; then
                    continue
                fi
                if echo "$KNOWN_EXCEPTIONS" | grep -qxF "$file: $header"; then
                    continue
                fi
                echo "$file:$line: includes $header from the $target layer, which is not below $folder"
            done
    done
done
grep -rn '^[[:space:]]*#[[:space:]]*include[[:space:]]*<SDL' src --include='*.cpp' --include='*.h' |
    grep -v '^src/device/' | sed 's/$/  (SDL belongs to src\/device)/')
if [ -n "$violations" ]; then
    echo "$violations"
    echo "check_layers: includes against the layer order (see tools/check_layers.sh)"
    exit 1
fi
echo "check_layers: every include points down"
