# Entry points for a fresh Debian machine:
#   make run    install what is missing, build, start the local sample service and the program
#   make test   install what is missing, build, run every test suite
BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: deps configure build run test bench release clean

deps:
	scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DLYRVAN_LOOPBACK=ON $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run-local.sh

test: build
	scripts/test-all.sh

bench: build
	scripts/bench-all.sh

release: deps
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLYRVAN_LOOPBACK=OFF
	cmake --build build-release -j $(JOBS)

clean:
	rm -rf $(BUILD) build-release
