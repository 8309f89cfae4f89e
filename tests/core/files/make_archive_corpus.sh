#!/usr/bin/env bash
# Makes the seed corpus of the archive reader's fuzz target: small archives of every version, packed
# and plain, built by tvatool from a tiny folder. Run from the repository root after a build:
#   tests/core/files/make_archive_corpus.sh build/tools/archive/tvatool
set -euo pipefail
tool=${1:-build/tools/archive/tvatool}
out=tests/core/files/archive_reader_fuzz_corpus
src=$(mktemp -d)
trap 'rm -rf "$src"' EXIT
mkdir -p "$src/sub/inner" "$out"
printf 'aaaaaaaaaaaaaaaaaaaabcabcabcabc' > "$src/a.png"
printf 'Hello, archive!' > "$src/Mixed.Txt"
printf 'xyz' > "$src/sub/inner/x.dat"
: > "$src/sub/empty"
for version in 0 1 2 3 4 5; do
  "$tool" pack "$src" "$out/v${version}_plain.tva" --version "$version" --plain --zero-times
  [ "$version" -ge 2 ] && "$tool" pack "$src" "$out/v${version}_packed.tva" --version "$version" --zero-times
done
"$tool" pack "$src" "$out/v5_fallback_key.tva" --fallback-key --zero-times
"$tool" pack "$src" "$out/v5_key_fuzz.tva" --key fuzz --zero-times
# A version 5 archive (fallback key) whose root lists itself as its one directory, in a 64 KB table: a
# walk of its directories would go as deep as the table allows.
python3 - "$out/v5_self_listing_dir.tva" <<'PY'
import struct, sys
table_size = 64 * 1024
name = struct.pack("<HH", 2, sum(b"LOOP")) + b"LOOP\0\0\0\0" + b"loop\0\0\0\0"
file_table = len(name)
directory = struct.pack("<IIQQQIII", 0, 0x10, 0, 0, 0, 0, 0, 0xFFFFFFFF)
dir_table = file_table + len(directory)
root = struct.pack("<IIII", 0, 0xFFFFFFFF, 1, 0)
table = (name + directory + root).ljust(table_size, b"\0")
header = b"TV" + struct.pack("<HIIIIII", 5, table_size, 28 + table_size, 28, file_table, dir_table, 932)
open(sys.argv[1], "wb").write(bytes(b ^ 0xA5 for b in header + table))
PY
