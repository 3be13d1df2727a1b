#!/usr/bin/env bash
# bench/image_bench.sh BUILD-DIR WORK-DIR [ROUNDS]: the sample data set
# converted on a 1.44 MB floppy image against the same conversion on a
# directory drive plus one copy of the image. Each figure is the fastest of
# ROUNDS (default 15) runs, each on a fresh copy (the copying not timed).
# The image run syncs the new image before it renames it; the copy is timed
# both without and with that sync. A WORK-DIR on tmpfs, with TMPDIR there
# too, takes the disk out of the figures.
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$2"
rounds="${3:-15}"
export MTOOLS_SKIP_CHECK=1 PATH="$PATH:/usr/sbin:/sbin"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$build/tbwrite-old" --sample pristine >/dev/null
mkfs.fat -C pristine.img 1440 >/dev/null
mcopy -s -m -i pristine.img pristine/TB pristine/DATA ::

run_args=(--cwd 'C:\DATA' --env 'TB=C:\TB' --date 1989-12-21 --keys '{Enter}{Enter}yy')
now() { date +%s%N; }
fastest=()
# Times one command after its preparation; prints the fastest in microseconds.
time_fastest() {
    local prepare="$1" command="$2" best=""
    for _ in $(seq "$rounds"); do
        eval "$prepare"
        local start end
        start=$(now)
        eval "$command"
        end=$(now)
        local took=$(((end - start) / 1000))
        if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
    done
    echo "$best"
}

directory=$(time_fastest 'rm -rf run && cp -r pristine run' \
    '"$build/tbupgrade-headless" --drive C=run "${run_args[@]}" >/dev/null')
copy=$(time_fastest 'rm -f copy.img' 'cp pristine.img copy.img')
synced=$(time_fastest 'rm -f copy.img' 'cp pristine.img copy.img && sync --data copy.img')
image=$(time_fastest 'cp pristine.img disk.img' \
    '"$build/tbupgrade-headless" --drive C=disk.img "${run_args[@]}" >/dev/null')
fsck.fat -n disk.img >/dev/null
echo "directory drive: $directory us"
echo "copy of the image: $copy us (synced to disk: $synced us)"
echo "image drive: $image us"
awk -v d="$directory" -v c="$copy" -v s="$synced" -v i="$image" 'BEGIN {
    printf "image / (directory + copy): %.2f; with the copy synced: %.2f\n", i / (d + c), i / (d + s)
}'
