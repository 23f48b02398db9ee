# Thin wrapper around CMake. `make demo` builds and starts a first installation in this
# terminal; `make test` builds and runs every test, `make sweep` the whole failure sweep. Both
# show only their progress and outcome (the whole output is in $(BUILD)/build.log and
# $(BUILD)/test.log or $(BUILD)/sweep.log); VERBOSE=1 shows it all.
# `make fuzz` runs every fuzz target for FUZZ_SECONDS each (FUZZ_PARALLEL at once) and fails on
# any finding.
# `make install` installs the commands, their manual pages and the documentation under PREFIX
# (into DESTDIR, when given), `make uninstall` removes what it installed, and `make deb` builds
# the Debian package in $(BUILD).
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all build deps test sweep fuzz demo demo-upgrade demo-floppy demo-images demo-khfiles pictures \
        install uninstall deb clean

all: build

# What each target needs installed first, by purpose (tools/install-deps.sh): a plain build only
# a compiler, CMake, pkg-config and ncurses, the tests what they drive besides. `make deps`
# installs what the tests need.
NEEDS = build
test sweep: NEEDS = build test
demo-images: NEEDS = build images
fuzz: NEEDS = build fuzz
pictures: NEEDS = build pictures
deb: NEEDS = build deb
# The tests are built where they are asked for (or where GoogleTest was there at the first
# configure); a plain build needs nothing of theirs.
test sweep: TESTING = -DBUILD_TESTING=ON
# A build folder keeps the build type it was made with (CMAKE_FLAGS can change it).
BUILD_TYPE = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DCMAKE_BUILD_TYPE=RelWithDebInfo)

deps:
	@tools/install-deps.sh build test

build:
	@tools/install-deps.sh $(NEEDS)
	@tools/quietly.sh build $(BUILD)/build.log sh -c \
	  'cmake -S . -B $(BUILD) $(BUILD_TYPE) $(TESTING) $(CMAKE_FLAGS) && cmake --build $(BUILD) -j $(JOBS)'

test: build
	@tools/quietly.sh test $(BUILD)/test.log ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# The failure sweep with every call, not only the stride that make test takes.
sweep: build
	@SWEEP_FULL=1 tools/quietly.sh sweep $(BUILD)/sweep.log \
	  ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -R '/Sweep\.'

fuzz:
	@tools/install-deps.sh $(NEEDS)
	cmake -S . -B $(FUZZ_BUILD) -DFUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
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
	@tools/pictures.sh $(BUILD)

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	@DESTDIR="$(DESTDIR)" cmake -DMODE=record -P $(BUILD)/installed_files.cmake

# Removes what the last make install from $(BUILD) installed, by the list it kept.
uninstall:
	@cmake -DMODE=remove -P $(BUILD)/installed_files.cmake

deb: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-* demo
