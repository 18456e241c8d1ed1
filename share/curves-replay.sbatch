#!/bin/sh
# curves-replay on a Slurm cluster: one array task for each shard of the archive, then a job
# that merges the shards' reports into one verdict. Two commands, for 8 shards:
#
#   job=$(sbatch --parsable --array=1-8 --time=2:00:00 curves-replay.sbatch OUT [OPTION...] DIR...)
#   sbatch --dependency=afterany:$job curves-replay.sbatch --merge OUT
#
# Task K of --array=1-N replays the K-th of N shards with -j set to the processors Slurm gave
# it (--cpus-per-task), writing OUT/shard-K-of-N.json; OPTIONs go to curves-replay as they
# stand (a later -j wins). The merge writes OUT/replay.json and OUT/replay.xml, prints the
# verdict to its job's output, and exits as curves-replay would on one machine; a shard that
# never ran is named there, each of its data sets listed as not run where the merge's node can
# read the archive. Use a new OUT for each archive: the merge takes every shard report
# in it.
#
# CURVES_REPLAY names the program (default: curves-replay on PATH).
#SBATCH --job-name=curves-replay

replay=${CURVES_REPLAY:-curves-replay}
me=curves-replay.sbatch

if [ "${1-}" = --merge ]; then
  if [ $# -ne 2 ]; then
    echo "$me: usage: sbatch --dependency=afterany:JOB $me --merge OUT" >&2
    exit 2
  fi
  out=$2
  set -- "$out"/shard-*-of-*.json
  if [ ! -e "$1" ]; then
    echo "$me: no shard report in $out: no shard of the job ran" >&2
    exit 1
  fi
  exec "$replay" merge "$@" --report "$out/replay.json" --junit "$out/replay.xml"
fi

if [ $# -lt 2 ] || [ -z "${SLURM_ARRAY_TASK_ID-}" ]; then
  echo "$me: usage: sbatch --array=1-N $me OUT [OPTION...] DIR..." >&2
  exit 2
fi
# Task K of 1..N takes shard K of N: the merge checks the shards by these numbers, and a gap or
# a task 0 would leave a shard out.
# shellcheck disable=SC2153 # Slurm sets the array's bounds
first=$SLURM_ARRAY_TASK_MIN last=$SLURM_ARRAY_TASK_MAX count=$SLURM_ARRAY_TASK_COUNT
if [ "$first" != 1 ] || [ "$last" != "$count" ]; then
  echo "$me: the array must be 1-N, one task for each shard, not $count from $first to $last" >&2
  exit 2
fi
out=$1
shift
k=$SLURM_ARRAY_TASK_ID
mkdir -p "$out" || exit 2
# exec: Slurm's signals (scancel, the time limit's SIGTERM) reach curves-replay itself, which
# stops its runs and writes the report marked incomplete.
exec "$replay" -j "${SLURM_CPUS_ON_NODE:-1}" --shard "$k/$count" \
  --report "$out/shard-$k-of-$count.json" "$@"
