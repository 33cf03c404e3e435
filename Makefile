# Thin wrapper: the real build is CMake with Ninja.
JOBS ?= $(shell nproc)
TEST_BUILD ?= build
RUN_BUILD ?= build-release
# The non-window code built again with AddressSanitizer and UndefinedBehaviorSanitizer.
ASAN_BUILD ?= build-asan

.PHONY: all deps test bench run clean

all: test

deps:
	@bash scripts/install-deps

$(TEST_BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVELO_AUTOMATION=ON

$(ASAN_BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
	  -DCORVELO_WINDOW=OFF -DCORVELO_SANITIZE=ON

$(RUN_BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(RUN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVELO_AUTOMATION=OFF

test: deps $(TEST_BUILD)/build.ninja $(ASAN_BUILD)/build.ninja
	cmake --build $(TEST_BUILD) -j $(JOBS)
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS) -LE bench
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/cmake/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE bench

bench: deps $(RUN_BUILD)/build.ninja $(TEST_BUILD)/build.ninja
	cmake --build $(RUN_BUILD) -j $(JOBS)
	cmake --build $(TEST_BUILD) -j $(JOBS)
	bash bench/run $(RUN_BUILD) $(TEST_BUILD)

run: deps $(RUN_BUILD)/build.ninja
	cmake --build $(RUN_BUILD) -j $(JOBS)
	$(RUN_BUILD)/bin/corvelo

clean:
	rm -rf $(TEST_BUILD) $(RUN_BUILD) $(ASAN_BUILD)
