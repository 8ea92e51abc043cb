# Entry points for a fresh Debian machine (after scripts/install-deps.sh, which
# also installs make itself):
#   make run    install what is missing, build the program, start the local sample service and the program
#   make test   install what is missing, build everything, run every test suite
BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
# The local sample service's port; the dev and test build's page points its
# API and identity provider at it (the desktop sign-in test needs it free).
LOCAL_PORT ?= 8787
# The benchmarks' native programs are built only for `make bench`.
BENCH      ?= OFF
# A Node.js that scripts/install-deps.sh put there when the system's is too old.
export PATH := $(CURDIR)/.tools/node/bin:$(PATH)

.PHONY: deps configure build run test bench release clean

deps:
	scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DLYRVAN_LOOPBACK=ON -DLYRVAN_AUTOMATION=ON -DLYRVAN_API_BASE=http://127.0.0.1:$(LOCAL_PORT) -DLYRVAN_BUILD_BENCH=$(BENCH) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program: the tests and benchmarks are not built for running it.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target lyrvan-desktop
	LYRVAN_LOCAL_PORT=$(LOCAL_PORT) scripts/run-local.sh

test: build
	scripts/test-all.sh

bench:
	$(MAKE) build BENCH=ON
	scripts/bench-all.sh

release: deps
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLYRVAN_LOOPBACK=OFF -DLYRVAN_AUTOMATION=OFF
	cmake --build build-release -j $(JOBS)

clean:
	rm -rf $(BUILD) build-release
