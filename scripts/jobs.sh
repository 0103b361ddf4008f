# shellcheck shell=bash
# Sourced by the scripts that build or run things side by side: `njobs` is
# how many at once, JOBS from the environment or else one per core.
njobs=${JOBS:-$(nproc)}
if [[ ! $njobs =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS=$njobs: give a whole number from 1 up" >&2
  exit 2
fi
