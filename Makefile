# make run   - set up what building and running need, build brevinor, open the
#              sample disk (or DISK=another)
# make test  - set up everything the tests need, build, run every test (also
#              under the sanitizers)
# make web   - set up and build the program for a web browser with Emscripten:
#              build-web/program/ (brevinor.js, brevinor.wasm, index.html)
# make fuzz  - build the fuzz targets with clang and run each for FUZZ_SECONDS
# make bench - set up, build and run the benchmarks, then bench/terminal_bytes
# make install [PREFIX=/usr/local] - build and install the programs, man pages,
#              sample disk, the program for a web browser (make web) and docs
#              (DESTDIR=... stages them)
# make uninstall - take away what the last make install put there
# make package - set up what packaging needs, build the program for a web browser
#              and brevinor_<version>_<arch>.deb in build/ (no tests built)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
WEB_BUILD ?= build-web
FUZZ_CXX ?= clang++-16
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= parse_menu_line load_menu load_document program_walk read_fat read_archive \
  site_record collection_record
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DISK ?= disk

.PHONY: all setup setup-run setup-package setup-web setup-browser-build web setup-fuzz setup-bench build build-asan build-fuzz \
	build-bench run test test-fast test-asan fuzz bench install uninstall package clean

all: build

# Everything the tests need.
setup:
	@sh scripts/setup.sh test

# Only what building the programs and running brevinor need.
setup-run:
	@sh scripts/setup.sh run

# The run set and what building the package needs (dpkg-dev, file).
setup-package:
	@sh scripts/setup.sh package

# The browser tests' npm packages, pinned by tests/web/package-lock.json.
setup-web: setup
	@sh scripts/setup-web.sh

# Debian's emscripten, for the program in a web browser.
setup-browser-build:
	@sh scripts/setup.sh web

# The program for a web browser (web/program, src/browser). Debian's emscripten
# runs its optimizer under the system's Node, which finds its packages in
# /usr/share/nodejs alone; the build's own link step says so too.
$(WEB_BUILD)/build.ninja: | setup-browser-build
	NODE_PATH=/usr/share/nodejs emcmake cmake -S web/program -B $(WEB_BUILD) -G Ninja

web: setup-browser-build $(WEB_BUILD)/build.ninja
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)

# The build is made without its tests, which need the test set, until a target
# that builds them turns them on.
$(BUILD)/build.ninja: | setup-run
	cmake -S . -B $(BUILD) -G Ninja -DBREVINOR_TESTS=OFF

$(ASAN_BUILD)/build.ninja: | setup
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DBREVINOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

build: setup $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) -DBREVINOR_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-asan: setup $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The programs are built for PREFIX (they name the sample disk there), then
# installed. The manifest is kept for `make uninstall` with DESTDIR put before
# each path, so that it names where the files really went; kept, as every
# install of this build (the tests' too) writes install_manifest.txt anew.
# Beside it, where the install put everything (DESTDIR and PREFIX): the
# uninstall removes nothing outside it. The install holds the program for a web
# browser, which brevinor-export --program copies, so it is built first.
install: setup-run web $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	  -DBREVINOR_WEB_PROGRAM=$(abspath $(WEB_BUILD))/program >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --strip
	awk -v destdir="$(DESTDIR)" '{ print destdir $$0 }' $(BUILD)/install_manifest.txt \
	  >$(BUILD)/installed-manifest.txt
	printf '%s\n' "$(DESTDIR)$(PREFIX)" >$(BUILD)/installed-root.txt

uninstall:
	cmake -DMANIFEST=$(BUILD)/installed-manifest.txt -DROOT_FILE=$(BUILD)/installed-root.txt \
	  -P cmake/uninstall.cmake

# A package installs under /usr: the programs are built for it, without the
# tests, which neither the package nor its set needs (`make test` turns them on
# again); it holds what an install holds, the program for a web browser too.
package: setup-package web $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) -DBREVINOR_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
	  -DBREVINOR_WEB_PROGRAM=$(abspath $(WEB_BUILD))/program >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target package

# Only the program it runs: no tests, no checker.
run: setup-run $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target brevinor
	$(BUILD)/brevinor -- "$(DISK)"

# The normal build first, then the same suite under the sanitizers.
test: test-fast test-asan

test-fast: build web setup-web
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan web setup-web
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

setup-fuzz:
	@sh scripts/setup.sh fuzz

$(FUZZ_BUILD)/build.ninja: | setup-fuzz
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) \
	  -DBREVINOR_FUZZ=ON -DBREVINOR_TESTS=OFF

build-fuzz: setup-fuzz $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Each target in turn for FUZZ_SECONDS, starting from its seeds in
# fuzz/corpus/<target>; what it learns gathers in $(FUZZ_BUILD)/corpus/<target>,
# an input that breaks a check in $(FUZZ_BUILD)/artifacts/<target>/. Fix the fault,
# then put the input into fuzz/corpus/<target>, where every test run replays it.
fuzz: build-fuzz
	@set -e; for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$target $(FUZZ_BUILD)/artifacts/$$target; \
	  echo "fuzzing $$target for $(FUZZ_SECONDS) s"; \
	  ASAN_OPTIONS=detect_leaks=1 $(FUZZ_BUILD)/fuzz/fuzz_$$target \
	    -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=4096 \
	    -dict=fuzz/brevinor.dict -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$target/ \
	    $(FUZZ_BUILD)/corpus/$$target fuzz/corpus/$$target; \
	done

setup-bench:
	@sh scripts/setup.sh bench

$(BENCH_BUILD)/build.ninja: | setup-bench
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DBREVINOR_BENCH=ON -DBREVINOR_TESTS=OFF

build-bench: setup-bench $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD) -j $(JOBS)

# The Google benchmarks, then the real program in a pty beside less on the same
# text: bytes to the terminal, instructions under callgrind, peak memory, and each
# target with whether it is met; then what opening the sample disk costs as a
# folder, a zip and a floppy image; then a generated collection of 1,000 disks
# exported with one worker and with all cores, and its index and one search
# (pagefind from build/web-tools, which setup-web installs); then that shelf's
# site weighed and timed against a plain site of its texts; then the program in a
# web browser: its gzipped size and its time to the first screen in chromium.
bench: build-bench setup-web web
	$(BENCH_BUILD)/bench/brevinor_bench
	python3 bench/terminal_bytes $(BENCH_BUILD)/brevinor
	python3 bench/disk_opening $(BENCH_BUILD)/brevinor
	python3 bench/collection $(BENCH_BUILD)/brevinor-export 1000 10000
	python3 bench/site_weight $(BENCH_BUILD)/brevinor-export 1000 10000
	node bench/program_load.mjs $(WEB_BUILD)/program

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(WEB_BUILD)
