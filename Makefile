# The two commands of the README: `make demo` and `make test`.
# Each installs the Debian packages it needs when they are missing, then builds in build/.
# The installer runs once per build folder: a fresh folder (or `make clean`) runs it again.

BUILD     ?= build
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

PACKAGES := cmake make g++ pkg-config ccache python3 \
            libzmq3-dev cppzmq-dev nlohmann-json3-dev libcli11-dev libcpp-httplib-dev \
            libgtest-dev libgmock-dev chromium-headless-shell

# The browser tests of `korvalith view`: playwright-core from npm, as package-lock.json pins it,
# driving Debian's Chromium, under the machine's Node.js (20 or later).
BROWSER_TESTS := tests/browser

.PHONY: all deps configure build quiet-build test demo view docs clean

all: build

PACKAGES_STAMP := $(BUILD)/.packages-installed

deps: $(PACKAGES_STAMP)

$(PACKAGES_STAMP):
	@./scripts/install-packages $(PACKAGES)
	@mkdir -p $(@D) && touch $@

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

test: build $(BROWSER_TESTS)/node_modules/.package-lock.json
	@ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# `make demo` and `make view` print the tool's output: their build says one line on standard error
# and keeps the rest in $(BUILD_LOG), which it shows in full only when the build fails.
BUILD_LOG := $(BUILD)/build.log

quiet-build: configure
	@echo "Building in $(BUILD)/ (the build's own output: $(BUILD_LOG))" >&2
	@cmake --build $(BUILD) -j$(JOBS) >$(BUILD_LOG) 2>&1 || { cat $(BUILD_LOG) >&2; exit 1; }

demo: quiet-build
	@$(BUILD)/bin/korvalith demo

# The live page of the sample traffic; its address is printed once it listens.
view: quiet-build
	@mkdir -p $(BUILD)/view
	@$(BUILD)/bin/korvalith view --samples samples --work-dir $(BUILD)/view

# The examples of README.md and docs/ written anew from the tool's output (scripts/docs-examples);
# the test Docs.ExamplesAreTheToolsOutput fails until they are. The demo among them binds port 9011
# and 788: in a network of its own where the build can make one.
docs: build
	@$(if $(wildcard $(BUILD)/bin/korvalith_private_network_run),$(BUILD)/bin/korvalith_private_network_run) \
	    ./scripts/docs-examples --tool $(BUILD)/bin/korvalith --type-tables $(BUILD)/bin/korvalith_type_tables_markdown

$(BROWSER_TESTS)/node_modules/.package-lock.json: $(BROWSER_TESTS)/package-lock.json
	@command -v npm >/dev/null || { echo "The browser tests need Node.js 20 or later with npm on PATH" >&2; exit 1; }
	@cd $(BROWSER_TESTS) && npm ci --no-audit --no-fund --loglevel=error

# docs/view.png, the page as the docs show it: the page over the sample replay in headless
# Chromium, written anew by tests/browser/view_screenshot.mjs; in a network of its own where the
# build may make one, so that the engine binds its loopback endpoint as on a server.
.PHONY: view-screenshot

view-screenshot: build $(BROWSER_TESTS)/node_modules/.package-lock.json
	@runner=$(BUILD)/bin/korvalith_private_network_run; [ -x "$$runner" ] || runner=; \
	$$runner env KORVALITH_TOOL=$(BUILD)/bin/korvalith \
	    KORVALITH_PLUGIN=$(BUILD)/lib/libkorvalith_analytics_plugin.so KORVALITH_SAMPLES=samples \
	    node $(BROWSER_TESTS)/view_screenshot.mjs docs/view.png

clean:
	rm -rf $(BUILD)

# Runtime checkers: every unit and end-to-end test built and run under AddressSanitizer with
# UndefinedBehaviorSanitizer (build-asan/) and under ThreadSanitizer (build-tsan/). Any report
# ends the process that made it, so its test fails. The suppression files name only reports
# inside libraries that are not ours, each with its reason.
SANITIZER_DIR := $(CURDIR)/tests/reliability/sanitizers
SANITIZER_ENV := \
    ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
    UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=$(SANITIZER_DIR)/lsan.supp \
    TSAN_OPTIONS=halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:suppressions=$(SANITIZER_DIR)/tsan.supp
SANITIZE_CTEST_ARGS ?=

.PHONY: sanitize sanitize-asan sanitize-tsan

# One after the other, also under make -j: both suites bind the same loopback endpoint.
sanitize:
	@$(MAKE) --no-print-directory sanitize-asan
	@$(MAKE) --no-print-directory sanitize-tsan

sanitize-asan sanitize-tsan: sanitize-%: deps $(BROWSER_TESTS)/node_modules/.package-lock.json
	@cmake -S . -B build-$* -DKORVALITH_SANITIZER=$(if $(filter asan,$*),address,thread) $(CMAKE_ARGS) >/dev/null
	@cmake --build build-$* -j$(JOBS)
	@env $(SANITIZER_ENV) ctest --test-dir build-$* --output-on-failure -j$(JOBS) --timeout 300 $(SANITIZE_CTEST_ARGS)

# libFuzzer over the handling of one message by a device agent, for SECONDS seconds (default 60),
# in build-fuzz/ (clang). New inputs collect in build-fuzz/fuzz/corpus; a finding stops the run
# and is written to build-fuzz/fuzz/artifacts/, to be mended and kept in tests/reliability/regressions/.
FUZZ_SECONDS  := $(if $(filter command line environment,$(origin SECONDS)),$(SECONDS),60)
FUZZ_PACKAGES := cmake make ccache clang-14 libclang-rt-14-dev \
                 libzmq3-dev cppzmq-dev nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev

.PHONY: fuzz

fuzz:
	@./scripts/install-packages $(FUZZ_PACKAGES)
	@cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DKORVALITH_SANITIZER=fuzzer >/dev/null
	@cmake --build build-fuzz -j$(JOBS) --target handle_message_fuzzer handle_message_seeds
	@mkdir -p build-fuzz/fuzz/corpus build-fuzz/fuzz/artifacts
	@cd build-fuzz/fuzz && env $(SANITIZER_ENV) ../bin/handle_message_fuzzer \
	    -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 -max_len=32768 \
	    -print_final_stats=1 -artifact_prefix=artifacts/ corpus seeds \
	    || { echo "fuzz: a finding; its input is in build-fuzz/fuzz/artifacts/" >&2; exit 1; }

# Soak: 64 cameras at 25 meta messages a second plus events for MINUTES minutes (default 10),
# the plugin in one process over real sockets (build-rel/, optimised); prints a short report.
MINUTES ?= 10

.PHONY: soak

soak: deps
	@cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-rel -j$(JOBS) --target korvalith_soak
	@build-rel/bin/korvalith_soak --minutes $(MINUTES) --work-dir build-rel/soak

# Benchmarks of the message path, in release mode (build-bench/): the translation cost of one
# message beside json::parse of it, end to end through the plugin beside raw ZeroMQ relays over
# TCP and in process, the CPU per message, idle cost, memory and stop times. Prints the table of
# every figure with its target and writes bench/results.json and the plots; a run takes about
# fifteen minutes.
BENCH_PACKAGES := $(PACKAGES) libbenchmark-dev gnuplot-nox
BENCH_TARGETS  := korvalith_analytics_plugin korvalith_bench_translation \
                  korvalith_bench_delivery korvalith_bench_report

.PHONY: bench

bench:
	@./scripts/install-packages $(BENCH_PACKAGES)
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKORVALITH_BUILD_BENCH=ON \
	    -DKORVALITH_BUILD_TESTS=OFF -DKORVALITH_BUILD_TOOLS=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build build-bench -j$(JOBS) --target $(BENCH_TARGETS)
	@bench/run-bench.sh build-bench

# Windows: the plugin DLL and korvalith.exe cross-built for 64-bit Windows in the Visual C++ ABI
# in build-windows/, with Debian's clang and lld against Wine's Universal CRT and Windows headers
# and import libraries, and a libc++ built from Debian's LLVM source (scripts/windows-libcxx),
# linked in statically; linked against libzmq.dll built from Debian's source of the ZeroMQ that
# the Linux build uses (scripts/windows-zeromq, with MinGW-w64: its C interface has no C++ ABI),
# the tool's view against cpp-httplib from Debian's source of the Linux build's one
# (scripts/windows-httplib); all kept in build-windows-deps/, one folder per Debian version. Then
# the binaries' exports, imports and ABI are checked (scripts/check-windows-binaries).
WINDOWS_BUILD    := build-windows
WINDOWS_DEPS     := build-windows-deps
WINDOWS_PACKAGES := cmake make ccache clang-16 lld-16 llvm-16 xz-utils \
                    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev python3 \
                    libzmq3-dev cppzmq-dev nlohmann-json3-dev libcli11-dev libcpp-httplib-dev
# Wine's headers and import libraries; without recommended packages, as Wine itself.
WINDOWS_SDK_PACKAGES := libwine-dev
WINDOWS_TARGETS  := korvalith_analytics_plugin korvalith
# Running them: Wine, GoogleTest's sources, and what the end-to-end run uses.
WINE_PACKAGES    := wine wine64
WINDOWS_TEST_PACKAGES := googletest iproute2 jq

.PHONY: windows windows-configure windows-test

windows-configure:
	@./scripts/install-packages $(WINDOWS_PACKAGES)
	@./scripts/install-packages --no-install-recommends $(WINDOWS_SDK_PACKAGES)
	@libcxx=$$(JOBS=$(JOBS) ./scripts/windows-libcxx $(WINDOWS_DEPS)) && \
	zeromq=$$(JOBS=$(JOBS) ./scripts/windows-zeromq $(WINDOWS_DEPS)) && \
	httplib=$$(./scripts/windows-httplib $(WINDOWS_DEPS)) && \
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/clang-msvc-x86_64.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DKORVALITH_WINDOWS_LIBCXX="$$libcxx" -DKORVALITH_WINDOWS_ZEROMQ="$$zeromq" \
	    -DKORVALITH_WINDOWS_HTTPLIB="$$httplib" -DKORVALITH_BUILD_VIEW=ON $(WINDOWS_CMAKE_ARGS) >/dev/null

windows: windows-configure
	@cmake --build $(WINDOWS_BUILD) -j$(JOBS) --target $(WINDOWS_TARGETS)
	@./scripts/check-windows-binaries $(WINDOWS_BUILD)

# The Windows build's unit test programs, the end-to-end exchange and the browser test of its view,
# run under Wine (scripts/windows-tests); the Linux build gives the tool that feeds it and the
# packets to compare.
windows-test: WINDOWS_CMAKE_ARGS += -DKORVALITH_BUILD_TESTS=ON
windows-test: build $(BROWSER_TESTS)/node_modules/.package-lock.json
	@./scripts/install-packages --no-install-recommends $(WINE_PACKAGES)
	@./scripts/install-packages $(WINDOWS_TEST_PACKAGES)
	@$(MAKE) --no-print-directory windows WINDOWS_CMAKE_ARGS="$(WINDOWS_CMAKE_ARGS)"
	@cmake --build $(WINDOWS_BUILD) -j$(JOBS)
	@JOBS=$(JOBS) ./scripts/windows-tests $(WINDOWS_BUILD)

# Archives to hand to an integrator, each with the plugin, the tool and INSTALL.txt:
# build/korvalith_analytics_plugin-<version>-linux-<arch>.tar.gz, and the Windows zip in
# build-windows/ when that build exists (`make windows`).
.PHONY: package

package: build
	@cd $(BUILD) && cpack --config CPackConfig.cmake >/dev/null
	@ls $(BUILD)/korvalith_analytics_plugin-*.tar.gz
	@if [ -f $(WINDOWS_BUILD)/CPackConfig.cmake ]; then \
	    cmake --build $(WINDOWS_BUILD) -j$(JOBS) --target $(WINDOWS_TARGETS) && \
	    ./scripts/check-windows-binaries $(WINDOWS_BUILD) >/dev/null && \
	    (cd $(WINDOWS_BUILD) && cpack --config CPackConfig.cmake >/dev/null) && \
	    ls $(WINDOWS_BUILD)/korvalith_analytics_plugin-*.zip; \
	fi
