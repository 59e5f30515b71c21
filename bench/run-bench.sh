#!/bin/sh
# One bench run, in order: the translation cost of the message set; delivery through the plugin
# beside the raw relays over TCP and in process, their trials taking turns, then the memory run;
# idle agents and stop times; the CPU per delivered message of the plugin and of the parsing raw
# relays; then the table, bench/results.json, bench/latency.png and bench/latency_distribution.png.
# Usage: bench/run-bench.sh [build directory]
set -eu

# The plugin's engine binds the fixed loopback endpoint. As root the run takes a network of its
# own, so that engines of other runs or tests on the machine neither block it nor share its
# loopback traffic.
if [ -z "${KORVALITH_BENCH_NETWORK:-}" ] && [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
    KORVALITH_BENCH_NETWORK=private exec unshare -n sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$source_dir/build-bench}" && pwd)
bin="$build_dir/bin"
library="$build_dir/lib/libkorvalith_analytics_plugin.so"
out="$build_dir/bench-out"
mkdir -p "$out"

# The set is drawn from the samples first; the bench's own messages fill in a kind they lack.
set --
for file in "$source_dir"/samples/*.jsonl "$source_dir/bench/data/messages.jsonl"; do
    [ -f "$file" ] && set -- "$@" "$file"
done

step() { echo "bench: $*" >&2; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
load_at_start=$(load)

# The library writes its log files into the working directory.
cd "$out"

step "translation cost of one message (Google Benchmark)"
"$bin/korvalith_bench_translation" --messages "$@" --selection-out "$out/selection" \
    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/translation.json" --benchmark_out_format=json

message="$out/selection/event.jsonl"
step "end to end through the plugin beside the raw ZeroMQ relays, then 100,000 messages"
"$bin/korvalith_bench_delivery" throughput --library "$library" --message "$message" \
    --memory-messages 100000 --out "$out/delivery.json"
step "idle agents, memory and stop times"
"$bin/korvalith_bench_delivery" idle --library "$library" --message "$message" \
    --out "$out/idle.json"

# A site's load: every camera at 25 messages a second, events and meta messages as the samples
# mix them (the samples that show losses left out: a lost packet is no arrival to count, and a
# message that no camera takes none either). Each topology runs in a process of its own, the
# publisher in a child process; the turns alternate so that a passing load of the machine falls
# on all of them.
step "CPU per delivered message: plugin and raw relays with parse, ${CPU_TURNS:=5} turns each"
set --
for file in "$source_dir"/samples/*.jsonl; do
    case "$file" in */losses.jsonl|*/entrance_lower_case_id.jsonl) continue ;; esac
    set -- "$@" "$file"
done
rm -f "$out"/cpu-*.json
for cameras in 64 256; do
    turn=1
    while [ "$turn" -le "$CPU_TURNS" ]; do
        for topology in raw_relay_parse inproc_relay_parse; do
            "$bin/korvalith_bench_delivery" cpu --topology "$topology" --cameras "$cameras" \
                --out "$out/cpu-$topology-$cameras-$turn.json" "$@"
        done
        "$bin/korvalith_bench_delivery" cpu --topology plugin --library "$library" \
            --cameras "$cameras" --out "$out/cpu-plugin-$cameras-$turn.json" "$@"
        turn=$((turn + 1))
    done
done
load_at_end=$(load)
step "load average at the start $load_at_start, at the end $load_at_end"

# docs/performance.md gets the table of this run between its markers, with what the run was made
# on, and the plots beside it.
commit=$(git -C "$source_dir" describe --always --dirty 2>/dev/null || echo "an unknown commit")
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
compiler_path=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
compiler=$("${compiler_path:-c++}" --version 2>/dev/null | head -n 1)
run_note="One run of \`make bench\`: $(date -u '+%Y-%m-%d %H:%M') UTC, commit $commit, \
${cpu:-an unknown CPU} ($(nproc) cores), ${compiler:-an unknown compiler}, load average \
$load_at_start at the start and $load_at_end at the end (1, 5 and 15 minutes). Figures vary from \
run to run by some percent, the ratios less, the tail latencies more, and more so on a busy machine."
"$bin/korvalith_bench_report" --translation "$out/translation.json" \
    --selection "$out/selection/selection.json" --delivery "$out/delivery.json" \
    --idle "$out/idle.json" --cpu "$out"/cpu-*.json \
    --results "$source_dir/bench/results.json" --plot-data "$out/latency.dat" \
    --plot-png "$source_dir/bench/latency.png" --distribution-data "$out/latency_distribution.dat" \
    --distribution-png "$source_dir/bench/latency_distribution.png" --plot-script "$out/latency.gp" \
    --page "$source_dir/docs/performance.md" --run-note "$run_note"
gnuplot "$out/latency.gp"
cp "$source_dir/bench/latency.png" "$source_dir/docs/bench-latency.png"
cp "$source_dir/bench/latency_distribution.png" "$source_dir/docs/bench-latency-distribution.png"
step "wrote bench/results.json, bench/latency.png and bench/latency_distribution.png"
step "wrote docs/performance.md with the figures of this run and its plots"
