# Thin wrapper around CMake. `make demo` builds and starts a first installation in this
# terminal; `make test` builds and runs every test; `make fuzz` runs every fuzz target for
# FUZZ_SECONDS each (FUZZ_PARALLEL at once) and fails on any finding.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600

.PHONY: all build deps test fuzz demo demo-upgrade demo-floppy demo-khfiles clean

all: build

deps:
	@tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DFUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

demo: build
	@tools/demo.sh first $(BUILD)

demo-upgrade: build
	@tools/demo.sh upgrade $(BUILD)

demo-floppy: build
	@tools/demo.sh floppy $(BUILD)

demo-khfiles: build
	@tools/demo.sh khfiles $(BUILD)

clean:
	rm -rf $(BUILD) build-* demo
