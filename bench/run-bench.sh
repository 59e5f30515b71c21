#!/bin/sh
# One bench run, in order: the translation cost of the message set; delivery through the plugin
# beside the raw relay, their trials taking turns, then the memory run; idle agents and stop
# times; then the table, bench/results.json and bench/latency.png.
# Usage: bench/run-bench.sh [build directory]
set -eu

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

# The library writes its log files into the working directory.
cd "$out"

step "translation cost of one message (Google Benchmark)"
"$bin/korvalith_bench_translation" --messages "$@" --selection-out "$out/selection" \
    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/translation.json" --benchmark_out_format=json

message="$out/selection/event.jsonl"
step "end to end through the plugin beside the raw ZeroMQ relay, then 100,000 messages"
"$bin/korvalith_bench_delivery" throughput --library "$library" --message "$message" \
    --memory-messages 100000 --out "$out/delivery.json"
step "idle agents, memory and stop times"
"$bin/korvalith_bench_delivery" idle --library "$library" --message "$message" \
    --out "$out/idle.json"

"$bin/korvalith_bench_report" --translation "$out/translation.json" \
    --selection "$out/selection/selection.json" --delivery "$out/delivery.json" \
    --idle "$out/idle.json" \
    --results "$source_dir/bench/results.json" --plot-data "$out/latency.dat" \
    --plot-script "$out/latency.gp" --plot-png "$source_dir/bench/latency.png"
gnuplot "$out/latency.gp"
step "wrote bench/results.json and bench/latency.png"
