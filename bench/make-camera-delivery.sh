#!/bin/bash
# make-camera-delivery.sh TMP N DISTINCT [NOEXIF_EVERY]
#
# Writes, below the folder TMP, an edition-5 delivery TMP/PHOTO of N photos
# (make-big-delivery.py) whose photo files are camera-size JPEGs (4000x3000 with a 160x120
# Exif thumbnail; make-jpegs.py camera). Writing thousands of distinct 3.7 MB files would take
# hours, so DISTINCT files are written and the N photo names are hard links to them, one after
# the other: every file is still read as its own, but from the page cache (warm-cache figures).
# With NOEXIF_EVERY k, every k-th photo gets a copy of a picture without its Exif block; with
# MISSING_EVERY=m in the environment, every m-th photo gets no file at all (as if it lay on
# another medium).
# The pictures are read once at the end, so that they are in the page cache.
# Needs python3 with PIL (python3-pil).
set -u
here=$(cd "$(dirname "$0")" && pwd)
tmp=$1 n=$2 distinct=$3 noexif=${4:-0}
dir=$tmp/PHOTO
echo "writing $n records and $distinct camera files ..."
python3 "$here/make-big-delivery.py" "$dir" "$n" || exit 2
python3 "$here/make-jpegs.py" "$tmp/jpegs" camera $((distinct * 2)) >/dev/null || exit 2
mapfile -t files < "$tmp/jpegs/with-thumb.txt"
if [ "$noexif" -gt 0 ]; then
    # The first picture without its Exif segment (the APP1 right after SOI).
    python3 - "$tmp/jpegs/${files[0]}" "$tmp/noexif.jpg" <<'PY' || exit 2
import sys
data = open(sys.argv[1], "rb").read()
assert data[:4] == b"\xff\xd8\xff\xe1"
length = int.from_bytes(data[4:6], "big")
open(sys.argv[2], "wb").write(data[:2] + data[4 + length:])
PY
fi
mkdir -p "$dir/PIC"
missing=${MISSING_EVERY:-0}
for ((i = 1; i <= n; i++)); do
    if [ "$missing" -gt 0 ] && (( i % missing == 0 )); then
        continue
    elif [ "$noexif" -gt 0 ] && (( i % noexif == 0 )); then
        src=$tmp/noexif.jpg
    else
        src=$tmp/jpegs/${files[$(((i - 1) % ${#files[@]}))]}
    fi
    ln "$src" "$(printf '%s/PIC/P%07d.JPG' "$dir" "$i")" || exit 2
done
cat "$tmp"/jpegs/*.jpg > /dev/null  # warm
[ -f "$tmp/noexif.jpg" ] && cat "$tmp/noexif.jpg" > /dev/null
exit 0
