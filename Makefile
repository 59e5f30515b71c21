# The two commands of the README: `make demo` and `make test`.
# Each installs the Debian packages it needs when they are missing, then builds in build/.

BUILD     ?= build
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

PACKAGES := cmake make g++ pkg-config ccache \
            libzmq3-dev cppzmq-dev nlohmann-json3-dev libcli11-dev \
            libgtest-dev libgmock-dev

.PHONY: all deps configure build test demo clean

all: build

deps:
	@./scripts/install-packages $(PACKAGES)

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

demo: build
	@$(BUILD)/bin/korvalith demo

clean:
	rm -rf $(BUILD)
