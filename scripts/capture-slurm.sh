#!/usr/bin/env bash
# One segment of a capture as a task of a Slurm job array: task i renders
# frames i*K to (i+1)*K - 1 of the whole show into OUT.farm/, named as
# scripts/capture-farm.sh names its segments; capture-farm.sh run afterwards
# with the same settings finds them finished, joins them and muxes the music.
# Submit from the repository's top folder (build/kestrel and data/ there):
#   sbatch --array=0-$((S - 1)) scripts/capture-slurm.sh OUT SIZE FPS SEED K [--lossless] [--pad W:H]
# where S is the number of segments, ceil(frames / K) (README.md, "Capture").
# With --upload N among the options, that sets the size and rate: give SIZE
# and FPS as it does (1440x1080 60 for 1080).
#SBATCH --job-name=kestrel-capture
#SBATCH --cpus-per-task=1
set -euo pipefail

if [ $# -lt 5 ] || [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
  echo "usage: sbatch --array=0-N $0 OUT SIZE FPS SEED K [--lossless] [--pad W:H]" >&2
  exit 2
fi
out=$1 size=$2 fps=$3 seed=$4 segment_frames=$5
shift 5
# Slurm runs a copy of this script; the job starts in the folder sbatch was run from.
cd "${SLURM_SUBMIT_DIR:-.}"
# The whole show's frames at fps, as kestrel counts them (145400 ms).
frames=$(((fps * 290799 + 1999) / 2000))
first=$((SLURM_ARRAY_TASK_ID * segment_frames))
end=$((first + segment_frames > frames ? frames : first + segment_frames))
if [ "$first" -ge "$frames" ]; then
  echo "capture-slurm: task $SLURM_ARRAY_TASK_ID: the show has only $frames frames at $fps fps" >&2
  exit 2
fi
mkdir -p "$out.farm"
form=(--size "$size" --fps "$fps")
[[ " $* " != *" --upload "* ]] || form=()
LP_NUM_THREADS=${SLURM_CPUS_PER_TASK:-1} exec "${KESTREL:-build/kestrel}" \
  --capture "$(printf '%s.farm/seg_%06d.mkv' "$out" "$first")" --frames "$first-$end" \
  "${form[@]}" --seed "$seed" "$@"
