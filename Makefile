# Thin wrapper: the real build is CMake with Ninja.
JOBS ?= $(shell nproc)
TEST_BUILD ?= build
RUN_BUILD ?= build-release
# The non-window code built again with AddressSanitizer and UndefinedBehaviorSanitizer.
ASAN_BUILD ?= build-asan
# Where make install puts the program; PREFIX=~/.local installs it for you alone, without root.
PREFIX ?= /usr/local

.PHONY: all deps deps-run test bench run install package clean

all: test

# Running needs the compiler, CMake and the program's libraries; the tests and benchmarks also
# need their own packages and the Node modules of tests/package.json.
deps-run:
	@bash scripts/install-deps run

deps:
	@bash scripts/install-deps test

$(TEST_BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVELO_AUTOMATION=ON -DCORVELO_WERROR=ON

$(ASAN_BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
	  -DCORVELO_WINDOW=OFF -DCORVELO_SANITIZE=ON -DCORVELO_WERROR=ON

# The release tree builds the program without its tests; make bench turns them on in it.
$(RUN_BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(RUN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVELO_AUTOMATION=OFF -DCORVELO_TESTS=OFF

test: deps $(TEST_BUILD)/build.ninja $(ASAN_BUILD)/build.ninja
	cmake --build $(TEST_BUILD) -j $(JOBS)
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS) -LE bench
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/cmake/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE bench

bench: deps $(RUN_BUILD)/build.ninja $(TEST_BUILD)/build.ninja
	cmake -S . -B $(RUN_BUILD) -DCORVELO_TESTS=ON
	cmake --build $(RUN_BUILD) -j $(JOBS)
	cmake --build $(TEST_BUILD) -j $(JOBS)
	bash bench/run $(RUN_BUILD) $(TEST_BUILD)

# Only the executable and its window module.
run: deps-run $(RUN_BUILD)/build.ninja
	cmake --build $(RUN_BUILD) -j $(JOBS) --target corvelo corvelo_window
	$(RUN_BUILD)/bin/corvelo

# The program, its window module, desktop entry, icons and metainfo under PREFIX (DESTDIR is
# honoured), stripped as the package strips them. sudo is used only for the copying, and only when PREFIX is not yours to write.
install: deps-run $(RUN_BUILD)/build.ninja
	cmake --build $(RUN_BUILD) -j $(JOBS) --target corvelo corvelo_window corvelo_icons
	@if [ -z "$(DESTDIR)" ] && [ "$$(id -u)" -ne 0 ] && ! { mkdir -p "$(PREFIX)" 2>/dev/null && [ -w "$(PREFIX)" ]; }; \
	  then sudo=sudo; else sudo=; fi; \
	  echo "$${sudo:+sudo }cmake --install $(RUN_BUILD) --prefix $(PREFIX) --strip"; \
	  $$sudo env DESTDIR="$(DESTDIR)" cmake --install $(RUN_BUILD) --prefix "$(PREFIX)" --strip

# A Debian package, corvelo_<version>_amd64.deb in the release tree.
package: deps-run $(RUN_BUILD)/build.ninja
	cmake --build $(RUN_BUILD) -j $(JOBS) --target corvelo corvelo_window corvelo_icons
	cd $(RUN_BUILD) && cpack -G DEB

clean:
	rm -rf $(TEST_BUILD) $(RUN_BUILD) $(ASAN_BUILD)
