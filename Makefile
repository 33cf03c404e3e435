# Thin wrapper: the real build is CMake with Ninja.
JOBS ?= $(shell nproc)
TEST_BUILD ?= build
RUN_BUILD ?= build-release

.PHONY: all deps test bench run clean

all: test

deps:
	@bash scripts/install-deps

$(TEST_BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVELO_AUTOMATION=ON

$(RUN_BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(RUN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVELO_AUTOMATION=OFF

test: deps $(TEST_BUILD)/build.ninja
	cmake --build $(TEST_BUILD) -j $(JOBS)
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS) -LE bench

bench: deps $(RUN_BUILD)/build.ninja $(TEST_BUILD)/build.ninja
	cmake --build $(RUN_BUILD) -j $(JOBS)
	cmake --build $(TEST_BUILD) -j $(JOBS)
	bash bench/run $(RUN_BUILD) $(TEST_BUILD)

run: deps $(RUN_BUILD)/build.ninja
	cmake --build $(RUN_BUILD) -j $(JOBS)
	$(RUN_BUILD)/bin/corvelo

clean:
	rm -rf $(TEST_BUILD) $(RUN_BUILD)
