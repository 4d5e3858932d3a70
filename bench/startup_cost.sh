#!/usr/bin/env bash
# Counts the instructions of one whole run of each tarven given, process
# start-up and exit included, beside /bin/true in the same run. callgrind
# counts instructions, so the figures repeat exactly where wall time would
# not. A program given as PATH=RATIO fails the run if its ratio to
# /bin/true is above RATIO.
set -euo pipefail

if (($# == 0)); then
    echo "usage: bench/startup_cost.sh PATH-TO-TARVEN[=MAX-RATIO]..." >&2
    exit 2
fi
arguments=(/s:3 /e:17 /q:1)

instructions() {
    local count
    count=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p')
    if [[ -z $count ]]; then
        echo "startup_cost.sh: callgrind gave no count for $1" >&2
        exit 1
    fi
    echo "$count"
}

baseline=$(instructions /bin/true)
printf '%-40s %12s instructions\n' /bin/true "$baseline"

over_bound=0
for program_and_bound in "$@"; do
    program=${program_and_bound%%=*}
    bound=
    if [[ $program_and_bound == *=* ]]; then
        bound=${program_and_bound#*=}
    fi
    measured=$(instructions "$program" "${arguments[@]}")
    ratio=$(awk -v m="$measured" -v b="$baseline" 'BEGIN { printf "%.3f", m / b }')
    printf '%-40s %12s instructions %7sx' "$program ${arguments[*]}" "$measured" "$ratio"
    if [[ -z $bound ]]; then
        printf '\n'
    elif awk -v m="$measured" -v b="$baseline" -v limit="$bound" 'BEGIN { exit !(m / b <= limit) }'; then
        printf '  (at most %sx)\n' "$bound"
    else
        printf '  ABOVE %sx\n' "$bound"
        over_bound=1
    fi
done
exit "$over_bound"
