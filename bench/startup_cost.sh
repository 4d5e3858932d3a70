#!/usr/bin/env bash
# Counts the instructions of one whole run of tarven, process start-up and
# exit included, beside /bin/true in the same run. callgrind counts
# instructions, so the figures repeat exactly where wall time would not.
set -euo pipefail

program=${1:?usage: bench/startup_cost.sh PATH-TO-TARVEN}
arguments=(/s:3 /e:17 /q:1)

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}

baseline=$(instructions /bin/true)
measured=$(instructions "$program" "${arguments[@]}")
if [[ -z $baseline || -z $measured ]]; then
    echo "startup_cost.sh: callgrind gave no count" >&2
    exit 1
fi

printf '%-30s %12s instructions\n' /bin/true "$baseline"
printf '%-30s %12s instructions\n' "tarven ${arguments[*]}" "$measured"
awk -v m="$measured" -v b="$baseline" 'BEGIN { printf "%-30s %12.3fx\n", "ratio", m / b }'
