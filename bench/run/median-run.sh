# Sourced by the benchmark scripts. median_run RUNS COMMAND...: runs the
# command RUNS times (/usr/bin/time, its output thrown away) and sets
# `wall` (seconds) and `kilobytes` (peak memory) to the medians.
median_run() {
  local runs=$1
  shift
  local walls=() memories=() seconds memory
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o time.txt "$@" > /dev/null 2> /dev/null
    read -r seconds memory < time.txt
    walls+=("$seconds")
    memories+=("$memory")
  done
  local middle=$(((runs + 1) / 2))
  wall=$(printf '%s\n' "${walls[@]}" | sort -g | sed -n "${middle}p")
  kilobytes=$(printf '%s\n' "${memories[@]}" | sort -g | sed -n "${middle}p")
}
