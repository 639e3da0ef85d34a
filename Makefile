# Set-up and everyday commands. `make run` builds the program alone and runs it
# on the bundled example in a scratch folder; `make test` builds everything
# else and passes every test, once normally, once under
# AddressSanitizer/UndefinedBehaviorSanitizer and once cross-built for
# Windows under wine; `make install` copies the program to $(PREFIX)/bin;
# `make windows` cross-builds wosnet.exe into $(WINDOWS_BUILD)/.
# On Debian or Ubuntu each first installs the packages it needs that are
# missing (tools/install-packages.sh); WOSNET_NO_INSTALL=1 skips that.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
WINDOWS_BUILD ?= build-windows
# Wine for the Windows tests: its own prefix in the build folder (made on the
# first start), quiet, and no window system wanted.
WINE ?= wine
# A UTF-8 locale, whatever the caller's: without one wine turns the UTF-8
# bytes of a command-line argument (an export named Müller-ß.txt) into others.
WINE_ENV = WINEPREFIX=$(CURDIR)/$(WINDOWS_BUILD)/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= DISPLAY= \
  LANG=C.UTF-8 LC_ALL=C.UTF-8
KEYS ?= NC3
PREFIX ?= /usr/local
# Extra CMake options of the test builds; CI passes -DWOSNET_WERROR=ON.
CMAKE_FLAGS ?=
# The package groups the goals on the command line need: asked for once, at
# the first step that builds, so that one apt-get call installs them all.
GOALS := $(or $(MAKECMDGOALS),all)
PACKAGE_GROUPS := program \
  $(if $(filter test test-fast test-asan,$(GOALS)),test) \
  $(if $(filter test test-windows windows,$(GOALS)),windows) \
  $(if $(filter bench,$(GOALS)),bench)
PACKAGES = bash tools/install-packages.sh $(strip $(PACKAGE_GROUPS))

.PHONY: all configure program build run install test test-fast test-asan windows test-windows bench clean

all: build

configure:
	@$(PACKAGES)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

program: configure
	cmake --build $(BUILD) -j $(JOBS) --target wosnet

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Keys that import (N or n first, or none) start from an empty folder; keys
# that skip the import keep the tables of the last run there, and import
# first (the same keys with N first) when there are none.
run: program
	@set -e; case '$(KEYS)' in \
	  ''|N*|n*) rm -rf $(BUILD)/run ;; \
	  *) if [ ! -f $(BUILD)/run/cs.dbf ]; then \
	       keys='$(KEYS)'; keys="N$${keys#?}"; \
	       echo "No tables of an earlier run in $(BUILD)/run: importing them first (keys $$keys)"; \
	       rm -rf $(BUILD)/run && mkdir -p $(BUILD)/run; \
	       cp examples/data.txt $(BUILD)/run/data.txt; \
	       (cd $(BUILD)/run && printf '%s' "$$keys" | ../wosnet >/dev/null); \
	     fi ;; \
	esac
	mkdir -p $(BUILD)/run
	cp examples/data.txt $(BUILD)/run/data.txt
	cd $(BUILD)/run && printf '$(KEYS)' | ../wosnet
	@echo
	@echo "Outputs in $(BUILD)/run:" && ls $(BUILD)/run
	@echo
	@echo "The map, to open in a browser: $(CURDIR)/$(BUILD)/run/map.html"

install: program
	cmake --install $(BUILD) --prefix $(PREFIX)

test-fast: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan:
	@$(PACKAGES)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DWOSNET_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The Windows program, cross-built with mingw-w64 and linked statically.
windows:
	@$(PACKAGES)
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DWOSNET_BUILD_TESTS=ON -DCMAKE_CROSSCOMPILING_EMULATOR=$(WINE) \
	  -DWOSNET_REFERENCE_PROGRAM=$(CURDIR)/$(BUILD)/wosnet $(CMAKE_FLAGS) >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target wosnet

# Its unit tests under wine, and its output files against the native
# program's (built by test-fast) on every export in tests/data.
test-windows: windows program
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	@# The first start makes the prefix (a minute at most) and says so: once,
	@# before the tests, whose outputs are compared.
	$(WINE_ENV) $(WINE) $(WINDOWS_BUILD)/wosnet.exe --version >/dev/null 2>&1
	cd $(WINDOWS_BUILD) && $(WINE_ENV) ctest --output-on-failure -j $(JOBS)
	$(WINE_ENV) wineserver -k 2>/dev/null || true

test: test-fast test-asan test-windows

bench:
	@$(PACKAGES)
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DWOSNET_BUILD_BENCHMARKS=ON >/dev/null
	cmake --build build-bench -j $(JOBS)
	bash bench/run.sh build-bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WINDOWS_BUILD) build-bench
