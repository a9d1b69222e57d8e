#!/usr/bin/env bash
# Every relative link of README.md and docs/*.md leads somewhere: the file it names exists, and an
# anchor (#...) names a heading of that file, as the heading's slug a Markdown viewer makes of it
# (lower case, punctuation dropped, spaces made hyphens, "-1", "-2" ... after a repeated slug).
# Links with a scheme (https:, mailto:) are not checked; links inside code blocks are not links.
# Usage: doc_links_test.sh SOURCE_DIR
set -euo pipefail
export LC_ALL=C.UTF-8

source_dir="$1"
cd "$source_dir"
failures=0

# The slugs of a Markdown file's headings, one a line.
slugs() {
  awk '
    /^[ ]{0,3}(```|~~~)/ { fence = !fence; next }
    fence { next }
    /^#{1,6} / {
      text = $0
      sub(/^#+ +/, "", text)
      sub(/ +#* *$/, "", text)
      print text
    }' "$1" |
    sed -e 's/.*/\L&/' -e 's/[^[:alnum:] _-]//g' -e 's/ /-/g' |
    awk '{ n = seen[$0]++; print (n ? $0 "-" n : $0) }'
}

# The link targets of a Markdown file, one a line: "LINE<TAB>TARGET".
links() {
  awk '
    /^[ ]{0,3}(```|~~~)/ { fence = !fence; next }
    fence || /^(    |\t)/ { next }
    {
      line = $0
      gsub(/`[^`]*`/, "", line)  # inline code holds no links
      while (match(line, /\]\([^)]+\)/)) {
        target = substr(line, RSTART + 2, RLENGTH - 3)
        sub(/ +"[^"]*"$/, "", target)  # a title after the target
        print NR "\t" target
        line = substr(line, RSTART + RLENGTH)
      }
    }' "$1"
}

files=(README.md)
for file in docs/*.md; do
  [ -e "$file" ] && files+=("$file")
done

checked=0
for file in "${files[@]}"; do
  dir="$(dirname "$file")"
  while IFS=$'\t' read -r line target; do
    case "$target" in
      *:*) continue ;;  # a scheme: not a file of the tree
    esac
    path="${target%%#*}"
    anchor=""
    [[ "$target" == *"#"* ]] && anchor="${target#*#}"
    if [ -z "$path" ]; then
      dest="$file"
    else
      dest="$dir/$path"
    fi
    checked=$((checked + 1))
    if [ ! -e "$dest" ]; then
      echo "FAIL $file:$line: $target: no file $dest"
      failures=$((failures + 1))
      continue
    fi
    if [ -n "$anchor" ]; then
      if [[ "$dest" != *.md ]] || ! slugs "$dest" | grep -qxF -- "$anchor"; then
        echo "FAIL $file:$line: $target: no heading of $dest has the anchor #$anchor"
        failures=$((failures + 1))
      fi
    fi
  done < <(links "$file")
done

# A README without a single relative link would mean the links were not found.
if [ "$checked" -eq 0 ]; then
  echo "FAIL no relative link found in ${files[*]}"
  exit 1
fi
if [ "$failures" -ne 0 ]; then
  echo "$failures link(s) of $checked lead nowhere"
  exit 1
fi
echo "all $checked relative links lead somewhere"
