# Thin wrapper around CMake. `make demo` builds and starts a first installation in this
# terminal; `make test` builds and runs every test, `make sweep` the whole failure sweep. Both
# show only their progress and outcome (the whole output is in $(BUILD)/build.log and
# $(BUILD)/test.log or $(BUILD)/sweep.log); VERBOSE=1 shows it all.
# `make fuzz` runs every fuzz target for FUZZ_SECONDS each (FUZZ_PARALLEL at once) and fails on
# any finding.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600

.PHONY: all build deps test sweep fuzz demo demo-upgrade demo-floppy demo-images demo-khfiles pictures clean

all: build

deps:
	@tools/install-deps.sh

build: deps
	@tools/quietly.sh build $(BUILD)/build.log sh -c \
	  'cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) && cmake --build $(BUILD) -j $(JOBS)'

test: build
	@tools/quietly.sh test $(BUILD)/test.log ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The failure sweep with every call, not only the stride that make test takes.
sweep: build
	@SWEEP_FULL=1 tools/quietly.sh sweep $(BUILD)/sweep.log \
	  ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -R '/Sweep\.'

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

demo-images: build
	@tools/demo.sh images $(BUILD)

demo-khfiles: build
	@tools/demo.sh khfiles $(BUILD)

# The README's pictures, drawn with the PC console fonts, which only this target installs.
pictures: build
	@tools/install-deps.sh --pictures
	@tools/pictures.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-* demo
