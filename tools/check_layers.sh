#!/bin/sh
# Fails when a file under src/ includes a header from a layer above its own (or from a peer on
# the same line), so that the arrows between the source folders keep pointing down; when the
# modules of one folder include each other in a circle; or when a file outside src/device
# includes SDL (the device layer is the only code that touches the platform). Checks the tree
# the script lies in, or the one given as its argument. The layers, lowest first; folders on one
# line are peers that know nothing of each other:
LAYERS='device
player
settings
chart audio render
play
library
menu
stage
game
online
app'
# Includes allowed against the order, each as "including file: included header" with the
# reason. Keep this empty: a new entry is a debt to pay back, not a way around the check.
KNOWN_EXCEPTIONS=''
# Inside a folder the includes point one way too, so every module can be read and tested on top
# of the ones it uses. A module is a header with its .cpp and any other .cpp named after it
# (playscreen_hud.cpp belongs with playscreen.h); a .cpp without a header of its own is a module
# by itself, so what a .cpp defines belongs in its own module's header: declared in another
# module's header, its arrows are hidden from this check. Circles allowed for now, one a line as
# "folder: module module ..." (the modules of the circle in sorted order), then " # " and the
# reason. Keep this empty too.
KNOWN_CIRCLES=''

cd "${1:-$(dirname "$0")/..}" || exit 1

rank() {
    echo "$LAYERS" | awk -v folder="$1" '{ for (i = 1; i <= NF; i++) if ($i == folder) print NR }'
}

# The circles among the modules of one folder, each as "src/F: circle a -> b -> a" with the
# include behind each arrow; and the known circles that no longer exist.
circles() {
    folder=$1
    headers=$(cd "src/$folder" && for h in *.h; do [ -f "$h" ] && echo "${h%.h}"; done)
    grep -n "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$folder/[^\"/]*\.h\"" \
        "src/$folder"/*.h "src/$folder"/*.cpp 2>/dev/null |
        awk -v folder="$folder" -v headers="$headers" -v known="$KNOWN_CIRCLES" '
        function moduleOf(base,   best, h) {
            if (base in isHeader)
                return base
            best = ""
            for (h in isHeader)
                if (index(base, h "_") == 1 && length(h) > length(best))
                    best = h
            return best == "" ? base : best
        }
        # Tarjan: every strongly connected set of modules gets one number in scc[].
        function visit(v,   i, w) {
            order[v] = low[v] = ++counter
            stack[++depth] = v
            onStack[v] = 1
            for (i = 1; i <= outCount[v]; i++) {
                w = out[v, i]
                if (!(w in order)) {
                    visit(w)
                    if (low[w] < low[v]) low[v] = low[w]
                } else if (onStack[w] && order[w] < low[v])
                    low[v] = order[w]
            }
            if (low[v] == order[v]) {
                sccCount++
                do {
                    w = stack[depth--]
                    onStack[w] = 0
                    scc[w] = sccCount
                } while (w != v)
            }
        }
        BEGIN {
            n = split(headers, list, "\n")
            for (i = 1; i <= n; i++) isHeader[list[i]] = 1
            n = split(known, list, "\n")
            for (i = 1; i <= n; i++) {
                entry = list[i]
                sub(/[[:space:]]*#.*/, "", entry)
                if (index(entry, folder ": ") == 1) knownCircle[entry] = 1
            }
        }
        {
            file = $0; sub(/:.*/, "", file)
            rest = substr($0, length(file) + 2)
            line = rest; sub(/:.*/, "", line)
            header = rest; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
            base = file; sub(/.*\//, "", base); sub(/\.[^.]*$/, "", base)
            target = header; sub(/.*\//, "", target); sub(/\.h$/, "", target)
            if (!(target in isHeader)) next
            from = moduleOf(base)
            to = target
            if (from == to || ((from, to) in via)) next
            via[from, to] = file ":" line ": includes " header
            out[from, ++outCount[from]] = to
            modules[from] = modules[to] = 1
        }
        END {
            for (v in modules)
                if (!(v in order)) visit(v)
            for (v in modules) {
                size[scc[v]]++
                if (!(scc[v] in first) || v < first[scc[v]]) first[scc[v]] = v
            }
            for (c = 1; c <= sccCount; c++) {
                if (size[c] < 2) continue
                # Its modules in sorted order name the circle for KNOWN_CIRCLES.
                name = ""; last = ""
                for (k = 1; k <= size[c]; k++) {
                    next_ = ""
                    for (v in modules)
                        if (scc[v] == c && v > last && (next_ == "" || v < next_)) next_ = v
                    name = name " " next_
                    last = next_
                }
                name = folder ":" name
                if (name in knownCircle) {
                    seen[name] = 1
                    continue
                }
                # The shortest way round from the first module, breadth first inside the set.
                split("", parent); split("", queue)
                start = first[c]; head = 1; tail = 1; queue[1] = start; found = ""
                while (head <= tail && found == "") {
                    v = queue[head++]
                    for (i = 1; i <= outCount[v]; i++) {
                        w = out[v, i]
                        if (scc[w] != c) continue
                        if (w == start) { found = v; break }
                        if (!(w in parent)) { parent[w] = v; queue[++tail] = w }
                    }
                }
                path = start; v = found
                while (v != start) { path = v " -> " path; v = parent[v] }
                path = start " -> " path
                others = ""
                for (v in modules)
                    if (scc[v] == c && index(" -> " path " -> ", " -> " v " -> ") == 0)
                        others = others " " v
                print "src/" folder ": circle " path (others == "" ? "" : "  (tied in with" others ")")
                n = split(path, step, " -> ")
                for (i = 1; i < n; i++) print "    " via[step[i], step[i + 1]]
            }
            for (name in knownCircle) {
                # Only a circle whose modules are all still here can be gone.
                n = split(substr(name, length(folder) + 3), list, " ")
                here = 1
                for (i = 1; i <= n; i++)
                    if (!(list[i] in isHeader) && !(list[i] in modules)) here = 0
                if (here && !(name in seen))
                    print "KNOWN_CIRCLES lists \"" name "\", which is no circle any more: remove it"
            }
        }'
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
# The definitions of a folder's .cpp files that another module's header declares: what a .cpp
# defines belongs in its own module's header, or the includes do not show what uses it.
misplaced() {
    folder=$1
    ( cd "src/$folder" && for f in *.h *.cpp; do [ -f "$f" ] && echo "$f"; done ) |
    awk -v folder="$folder" '
        function moduleOf(base,   best, h) {
            if (base in isHeader) return base
            best = ""
            for (h in isHeader)
                if (index(base, h "_") == 1 && length(h) > length(best)) best = h
            return best == "" ? base : best
        }
        # The name a line at the left margin declares or defines: the identifier before its
        # first "(", when the line starts like a function and is no statement.
        function functionName(text,   head) {
            if (text !~ /^[A-Za-z_]/ || text ~ /^(static|typedef|using|return|namespace|enum|struct|class|template|extern|#|if|for|while|switch|case|else|do)[^A-Za-z0-9_]/) return ""
            if (text ~ /^(static|typedef|using|return|namespace|enum|struct|class|template|extern|if|for|while|switch|case|else|do)$/) return ""
            head = text; sub(/\(.*/, "", head)
            if (head == text || head ~ /[=;{}]/ || head ~ /::/ || head ~ /operator/) return ""
            if (head !~ /[ *&]/) return ""  # a call or a macro, no return type before it
            sub(/.*[^A-Za-z0-9_]/, "", head)
            return head
        }
        { files[++count] = $0; base = $0; sub(/\.[^.]*$/, "", base); if ($0 ~ /\.h$/) isHeader[base] = 1 }
        END {
            for (i = 1; i <= count; i++) {
                file = files[i]
                if (file !~ /\.h$/) continue
                mod = file; sub(/\.h$/, "", mod)
                path = "src/" folder "/" file
                while ((getline text < path) > 0) {
                    name = functionName(text)
                    if (name != "") declared[name] = declared[name] " " mod
                }
                close(path)
            }
            for (i = 1; i <= count; i++) {
                file = files[i]
                if (file ~ /\.cpp$/) { base = file; sub(/\.cpp$/, "", base); hasCpp[base] = 1 }
            }
            found = 0
            for (i = 1; i <= count; i++) {
                file = files[i]
                if (file !~ /\.cpp$/) continue
                base = file; sub(/\.cpp$/, "", base)
                mod = moduleOf(base)
                path = "src/" folder "/" file
                n = 0
                while ((getline text < path) > 0) {
                    n++
                    if (text ~ /;[[:space:]]*$/) continue
                    name = functionName(text)
                    if (name == "" || !(name in declared)) continue
                    if (index(declared[name] " ", " " mod " ") > 0) continue
                    split(declared[name], owners, " ")
                    found++
                    where[found] = path ":" n
                    what[found] = name
                    owner[found] = owners[1]
                    definitions[name]++
                }
                close(path)
            }
            # A header without a .cpp of its own whose functions each build defines in another
            # file (the desktop or the handheld backend) is an interface, not a hiding place.
            for (k = 1; k <= found; k++) {
                if (!(owner[k] in hasCpp) && definitions[what[k]] > 1) continue
                print where[k] ": defines " what[k] ", declared in src/" folder "/" owner[k] ".h: define it in that module or declare it in its own header"
            }
        }'
}

circled=$(for dir in src/*/; do circles "$(basename "$dir")"; done)
misplacedDefinitions=$(for dir in src/*/; do misplaced "$(basename "$dir")"; done)
if [ -n "$violations" ]; then
    echo "$violations"
fi
if [ -n "$circled" ]; then
    echo "$circled"
fi
if [ -n "$misplacedDefinitions" ]; then
    echo "$misplacedDefinitions"
fi
if [ -n "$violations$circled$misplacedDefinitions" ]; then
    echo "check_layers: includes against the layer order, in a circle, or definitions behind another module's header (see tools/check_layers.sh)"
    exit 1
fi
echo "check_layers: every include points down, one way inside each folder, and every definition sits behind its own module's header"
