# The two commands of the README:
#   make run   builds the module and the probacc2 tool, and runs the example
#   make test  builds everything and runs every test
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build run test clean dll test-dll

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && ./probacc2 oc

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The Windows DLL, cross-built with mingw-w64 (WIN_BUILD/tirsolek.dll), and
# its tests under wine.
WIN_BUILD ?= build-win

$(WIN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTIRSOLEK_BENCH=OFF $(CMAKE_FLAGS)

dll: $(WIN_BUILD)/CMakeCache.txt
	cmake --build $(WIN_BUILD) -j $(JOBS)

test-dll: dll
	ctest --test-dir $(WIN_BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
