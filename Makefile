# Entry points for a fresh Debian machine:
#   make run    install what is missing, build, start the local sample service and the program
#   make test   install what is missing, build, run every test suite
BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
# The local sample service's port; the dev and test build's page points its
# API and identity provider at it (the desktop sign-in test needs it free).
LOCAL_PORT ?= 8787

.PHONY: deps configure build run test bench release clean

deps:
	scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DLYRVAN_LOOPBACK=ON -DLYRVAN_AUTOMATION=ON -DLYRVAN_API_BASE=http://127.0.0.1:$(LOCAL_PORT) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	LYRVAN_LOCAL_PORT=$(LOCAL_PORT) scripts/run-local.sh

test: build
	scripts/test-all.sh

bench: build
	scripts/bench-all.sh

release: deps
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLYRVAN_LOOPBACK=OFF -DLYRVAN_AUTOMATION=OFF
	cmake --build build-release -j $(JOBS)

clean:
	rm -rf $(BUILD) build-release
