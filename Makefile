# Penwright: the README's commands.
#   make run     build (Release) the program alone and start it on ./data
#   make test    build and run every test (unit, scripted, real-terminal, ASan+UBSan, short fuzz)
#                and build and check the Debian package
#   make deb     build/deb/penwright_VERSION_ARCH.deb with the Debian tools, checked by lintian
#   make bench   build and run the benchmarks
#   make fuzz    every fuzz target for 10 minutes in 4 workers (LONG_FUZZ_SECONDS=N for another
#                length, FUZZ_WORKERS=N for another count, FUZZ_ONLY=editor_fuzz for one target);
#                runs are recorded in build/fuzz/fuzz-runs.txt, findings kept in build/fuzz/fuzz-findings
#   make install PREFIX=/usr/local
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 20
LONG_FUZZ_SECONDS ?= 600
FUZZ_WORKERS ?= 4

CMAKE_RELEASE = cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
CMAKE_ASAN = cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DPENWRIGHT_SANITIZE=ON
CMAKE_FUZZ = cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENWRIGHT_FUZZ=ON -DPENWRIGHT_TESTS=OFF \
	-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

.PHONY: run build test test-release test-asan test-fuzz test-deb deb bench fuzz install clean

# The programs alone; the tests are built by `make test`.
build:
	@tools/ensure-packages build
	@$(CMAKE_RELEASE) >/dev/null
	@cmake --build build/release -j $(JOBS) --target penwright penwright-keys

run:
	@tools/ensure-packages build
	@$(CMAKE_RELEASE) >/dev/null
	@cmake --build build/release -j $(JOBS) --target penwright
	@mkdir -p data
	@build/release/penwright -C data

test:
	@tools/ensure-packages test
	@$(MAKE) --no-print-directory test-release test-asan test-fuzz test-deb

test-release:
	@$(CMAKE_RELEASE) >/dev/null
	@cmake --build build/release -j $(JOBS)
	@cd build/release && ctest --output-on-failure --no-tests=error -j $(JOBS)

# ---- the Debian package ----
deb:
	@tools/ensure-packages deb
	@tools/build-deb build/deb $(JOBS)

test-deb:
	@tools/build-deb build/deb $(JOBS)
	@tests/package/deb_test.sh "$$(cat build/deb/package-path)"

test-asan:
	@$(CMAKE_ASAN) >/dev/null
	@cmake --build build/asan -j $(JOBS)
	@cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure --no-tests=error -j $(JOBS) -LE terminal

test-fuzz:
	@$(CMAKE_FUZZ) >/dev/null
	@cmake --build build/fuzz -j $(JOBS)
	@tools/run-fuzzers build/fuzz $(FUZZ_SECONDS)

fuzz:
	@tools/ensure-packages fuzz
	@$(CMAKE_FUZZ) >/dev/null
	@cmake --build build/fuzz -j $(JOBS)
	@FUZZ_WORKERS=$(FUZZ_WORKERS) tools/run-fuzzers build/fuzz $(LONG_FUZZ_SECONDS)

bench:
	@tools/ensure-packages bench
	@cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DPENWRIGHT_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@if [ -x build/bench/penwright_bench ]; then build/bench/penwright_bench; else echo "no benchmarks yet"; fi
	@tools/keystroke-cpu-vs-vim build/bench/penwright
	@tools/memory-vs-vim build/bench/penwright
	@tools/wrap-bytes-vs-vim build/bench/penwright
	@tools/key-bytes-vs-vim build/bench/penwright
	@tools/list-scroll-vs-less build/bench/penwright
	@tools/pick-list-vs-sort build/bench/penwright
	@tools/import-vs-python-csv build/bench/penwright
	@tools/print-vs-cat build/bench/penwright
	@tools/pdf-vs-texttopdf build/bench/penwright
	@tools/startup-vs-vim build/bench/penwright

install: build
	@cmake --install build/release --prefix $(PREFIX)

clean:
	@rm -rf build
