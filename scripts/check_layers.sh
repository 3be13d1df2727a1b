#!/usr/bin/env bash
# Checks the include graph of the sources under ROOT (default: the
# repository) against the layers of DESIGN.md:
#   - a file includes only files of its own layer or of lower ones, apart
#     from the sideways uses listed in Allowed below;
#   - no two units include each other in a circle, a unit being a .h and
#     its .cpp (foo.h, foo.cpp and foo_test.cpp are three files of unit foo
#     for the layers, but only foo.h and foo.cpp are one node of the graph).
# Test files (*_test.cpp, *_fixture.h) and the folders beside the layers
# may include any layer. Prints each fault and exits 1 when there is one.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"

# From the bottom up; folders on one line share a layer.
layers='platform
core
layouts
screen input errors popups
datafiles
convert
text
driver inspect precheck export
app oldwriter
fuzz bench tests'

# Includes of a higher layer that are allowed: "FROM-FILE TO-FILE" globs.
allowed=''

find . -path ./build\* -prune -o \( -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||' |
    sort | while read -r file; do
    { grep -oE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$file" || true; } |
        sed -E 's/.*"([^"]+)"/\1/' | while read -r target; do
        if [ -f "$target" ]; then echo "$file $target"; fi
    done
done | awk -v layers="$layers" -v allowed="$allowed" '
function folder(path) { return index(path, "/") ? substr(path, 1, index(path, "/") - 1) : "" }
function unit(path) { sub(/\.(h|cpp)$/, "", path); return path }
function isTest(path) { return path ~ /_test\.cpp$/ || path ~ /_fixture\.h$/ }
function globMatch(pattern, text,   re) {
    re = pattern; gsub(/\./, "\\.", re); gsub(/\*/, ".*", re)
    return text ~ ("^" re "$")
}
function isAllowed(from, to,   i, n, parts) {
    n = split(allowed, parts, /[ \n]+/)
    for (i = 1; i + 1 <= n; i += 2) {
        if (globMatch(parts[i], from) && globMatch(parts[i + 1], to)) return 1
    }
    return 0
}
function visit(node,   i, next_) {
    state[node] = 1
    stack[++depth] = node
    for (i = 1; i <= edgeCount[node]; ++i) {
        next_ = edge[node, i]
        if (state[next_] == 1) reportCycle(next_)
        else if (state[next_] == 0) visit(next_)
    }
    --depth
    state[node] = 2
}
function reportCycle(start,   i, text) {
    for (i = depth; i > 0 && stack[i] != start; --i) {}
    text = stack[i]
    for (++i; i <= depth; ++i) text = text " -> " stack[i]
    printf "cycle: %s -> %s\n", text, start
    faults++
}
BEGIN {
    n = split(layers, rows, /\n/)
    for (i = 1; i <= n; ++i) {
        m = split(rows[i], names, / +/)
        for (j = 1; j <= m; ++j) level[names[j]] = i
    }
}
{
    from = $1; to = $2
    if (!(folder(from) in level) || !(folder(to) in level)) next
    if (!isTest(from) && level[folder(to)] > level[folder(from)] && !isAllowed(from, to)) {
        printf "%s includes %s, a higher layer\n", from, to
        faults++
    }
    a = unit(from); b = unit(to)
    if (isTest(from) || a == b || seen[a, b]++) next
    edge[a, ++edgeCount[a]] = b
    nodes[a]; nodes[b]
}
END {
    for (node in nodes) if (state[node] == 0) visit(node)
    exit(faults ? 1 : 0)
}'
