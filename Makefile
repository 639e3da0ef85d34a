# Set-up and everyday commands. `make run` builds the program alone and runs it
# on the bundled example in a scratch folder; `make test` builds everything
# else and passes every test, once normally and once under
# AddressSanitizer/UndefinedBehaviorSanitizer; `make install` copies the
# program to $(PREFIX)/bin.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
KEYS ?= NC3
PREFIX ?= /usr/local
# Extra CMake options of the test builds; CI passes -DWOSNET_WERROR=ON.
CMAKE_FLAGS ?=

.PHONY: all configure program build run install test test-fast test-asan bench clean

all: build

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

program: configure
	cmake --build $(BUILD) -j $(JOBS) --target wosnet

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: program
	rm -rf $(BUILD)/run && mkdir -p $(BUILD)/run
	cp examples/data.txt $(BUILD)/run/data.txt
	cd $(BUILD)/run && printf '$(KEYS)' | ../wosnet
	@echo
	@echo "Outputs in $(BUILD)/run:" && ls $(BUILD)/run

install: program
	cmake --install $(BUILD) --prefix $(PREFIX)

test-fast: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DWOSNET_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

test: test-fast test-asan

bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DWOSNET_BUILD_BENCHMARKS=ON >/dev/null
	cmake --build build-bench -j $(JOBS)
	bash bench/run.sh build-bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench
