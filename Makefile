# The two commands of the README:
#   make run   builds the module and the probacc2 tool, and runs the example
#   make test  builds everything and runs every test
BUILD ?= build
# The builds below say what they build, not which directory they enter.
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build run test install clean dll test-dll web python r

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	@touch $(BUILD)/packages-seen

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only what it runs: the module and the tool (the tool's target depends on
# the module), none of the test programs, benchmarks, page or extension.
run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target probacc2 -j $(JOBS)
	cd $(BUILD) && ./probacc2 oc --svg oc.svg

# Installs what the tests and benchmarks need (tools/packages.txt) when it is
# missing, or names it; configures again when the packages changed since the
# last configuration or something was missing then; fails while something
# is still missing.
test: $(BUILD)/CMakeCache.txt
	@sh tools/install_deps.sh test python
	@if grep -q '^TIRSOLEK_MISSING:INTERNAL=.' $(BUILD)/CMakeCache.txt || \
	    [ ! -f $(BUILD)/packages-seen ] || [ /var/lib/dpkg/status -nt $(BUILD)/packages-seen ]; then \
	  cmake -S . -B $(BUILD) && touch $(BUILD)/packages-seen; fi
	@missing=$$(sed -n 's/^TIRSOLEK_MISSING:INTERNAL=//p' $(BUILD)/CMakeCache.txt); \
	if [ -n "$$missing" ]; then echo "make test: not found: $$missing (see tools/packages.txt)" >&2; exit 1; fi
	cmake --build $(BUILD) -j $(JOBS)
	@rm -f $(abspath $(BUILD))/ctest-results.xml
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS) --output-junit $(abspath $(BUILD))/ctest-results.xml; \
	  rc=$$?; cmake -DRESULTS=$(abspath $(BUILD))/ctest-results.xml -P tools/print_skip_reasons.cmake; exit $$rc
	sh tools/run_python_tests.sh $(BUILD)
	sh tools/run_r_tests.sh $(BUILD)

# cmake --install into PREFIX: bin/probacc2, lib/tirsolek/tirsolek.so, the
# manual page and the README.
PREFIX ?= /usr/local

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Windows DLL, cross-built with mingw-w64 (WIN_BUILD/tirsolek.dll), and
# its tests under wine.
WIN_BUILD ?= build-win

$(WIN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTIRSOLEK_BENCH=OFF $(CMAKE_FLAGS)

dll: $(WIN_BUILD)/CMakeCache.txt
	cmake --build $(WIN_BUILD) -j $(JOBS)

test-dll: dll
	ctest --test-dir $(WIN_BUILD) --output-on-failure -j $(JOBS)

# The page (web/): WEB_BUILD/index.html and its WebAssembly core, built with
# emscripten; it opens from the file system or any static web server.
WEB_BUILD ?= build-web

web:
	JOBS=$(JOBS) sh web/build.sh $(WEB_BUILD)

# The Python package for Debian's /usr/bin/python3 (PYTHON=... for another):
# builds it with pip from python/ (the module and the extension through
# CMake) and installs it for that interpreter. Debian marks its Python as
# externally managed; --break-system-packages lets pip install beside
# Debian's packages anyway (into /usr/local/lib/python3.*/dist-packages as
# root, or ~/.local otherwise).
PYTHON ?= /usr/bin/python3

python:
	@sh tools/install_deps.sh build python
	$(PYTHON) -m pip install --no-build-isolation --no-deps --break-system-packages ./python

# The R package (r/tirsolek) for Debian's R: its self-contained source
# tarball (BUILD/r/tirsolek_VERSION.tar.gz, the project's C++ sources copied
# in), installed with R CMD INSTALL into the user's R library (R_LIBS_USER,
# made if missing); R_LIBRARY=... for another.
R_LIBRARY ?= $(shell Rscript -e 'cat(path.expand(Sys.getenv("R_LIBS_USER")))' 2>/dev/null)

r:
	JOBS=$(JOBS) sh tools/build_r_package.sh $(BUILD)/r "$(R_LIBRARY)"

clean:
	rm -rf $(BUILD)
