#!/bin/sh
# The seed corpus of the fuzz target: one file per message of the JSON Lines sample files (blank
# lines and lines starting with # skipped), each behind the settings byte, once with the debug dump
# off (octal 036: every flag but the dump) and once on (037: every flag); the kept regression
# inputs join them as they are.
#   make_seed_corpus.sh SAMPLES_DIR REGRESSIONS_DIR CORPUS_DIR
set -eu
samples=$1 regressions=$2 corpus=$3
rm -rf "$corpus"
mkdir -p "$corpus"
count=0
for file in "$samples"/*.jsonl; do
    [ -f "$file" ] || continue
    name=$(basename "$file" .jsonl)
    number=0
    while IFS= read -r line || [ -n "$line" ]; do
        number=$((number + 1))
        case "$line" in
            '#'*) continue ;;
        esac
        [ -n "$(printf '%s' "$line" | tr -d ' \t\r')" ] || continue
        printf '\036%s' "$line" > "$corpus/${name}_${number}_dump_off"
        printf '\037%s' "$line" > "$corpus/${name}_${number}_dump_on"
        count=$((count + 2))
    done < "$file"
done
for file in "$regressions"/*; do
    [ -f "$file" ] || continue
    cp "$file" "$corpus/"
    count=$((count + 1))
done
echo "fuzz seed corpus: $count inputs in $corpus"
[ "$count" -gt 0 ]
