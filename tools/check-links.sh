#!/usr/bin/env bash
# Checks that every relative link in the repository's Markdown files (those git knows) leads to
# a file or folder that exists: inline links and pictures, [text](target) and ![text](target),
# and reference definitions, [name]: target, outside code blocks and code spans. A link's
# #anchor is left aside and its file checked; links with a scheme (https:, mailto:) are not
# relative and are passed over. Each broken link is printed as FILE: LINK; the status is 1 if
# there is one.
#
#   tools/check-links.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/lib.sh
source tools/lib.sh

git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
    fail "not in a git checkout: the Markdown files are the ones git knows"

# Prints the link targets of the Markdown file $1, one a line, as written. A paragraph is joined
# into one line first, so that a link whose text wraps is found too.
link_targets() {
    awk '
        function flush(    rest, link, target) {
            gsub(/`[^`]*`/, "", paragraph)
            rest = paragraph
            while (match(rest, /\[[^]]*\]\([^)]*\)/)) {
                link = substr(rest, RSTART, RLENGTH)
                rest = substr(rest, RSTART + RLENGTH)
                sub(/^\[[^]]*\]\(/, "", link)
                sub(/\)$/, "", link)
                emit(link)
            }
            paragraph = ""
        }
        # The target without its angle brackets and its title.
        function emit(target) {
            sub(/^[ \t]+/, "", target)
            if (target ~ /^</) {
                sub(/^</, "", target)
                sub(/>.*/, "", target)
            } else {
                sub(/[ \t].*/, "", target)
            }
            if (target != "") {
                print target
            }
        }
        /^ ? ? ?(```|~~~)/ { flush(); fenced = !fenced; next }
        fenced { next }
        /^[ \t]*$/ { flush(); blank = 1; indented = 0; next }
        # An indented code block starts after a blank line and runs to the next unindented line.
        /^(    |\t)/ && (blank || indented) { indented = 1; blank = 0; next }
        { indented = 0; blank = 0 }
        /^ ? ? ?\[[^]]+\]:/ {
            flush()
            line = $0
            sub(/^ ? ? ?\[[^]]+\]:/, "", line)
            emit(line)
            next
        }
        { paragraph = paragraph " " $0 }
        END { flush() }
    ' "$1"
}

# The folder that the links of the Markdown file $1 start from: its own, but for the user's
# README, which the package installs as README.md with the docs/ pictures beside it, as they lie
# beside the top folder's README in the checkout.
link_base() {
    case $1 in
    dist/README.user.md) echo . ;;
    *) dirname "$1" ;;
    esac
}

# A link's path with its %XX escapes decoded (%20 for a space).
decoded() {
    local escaped=${1//\\/\\\\}
    printf '%b' "${escaped//%/\\x}"
}

broken=0
files=0
while IFS= read -r -d '' file; do
    files=$((files + 1))
    base=$(link_base "$file")
    while IFS= read -r link; do
        [[ $link =~ ^[A-Za-z][A-Za-z0-9+.-]*: ]] && continue
        path=${link%%#*}
        path=${path%%\?*}
        [ -n "$path" ] || continue
        path=$(decoded "$path")
        if [[ $path == /* ]]; then
            path=.$path
        else
            path=$base/$path
        fi
        if [ ! -e "$path" ]; then
            echo "$file: $link"
            broken=$((broken + 1))
        fi
    done < <(link_targets "$file")
done < <(git ls-files -z -- '*.md' | sort -zu)

if [ "$broken" -ne 0 ]; then
    exit 1
fi
echo "every relative link in the $files Markdown files leads to a file"
