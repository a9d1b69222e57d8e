# The two set-up commands: `make demo` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
# clang-tidy's test checks this many files at once, on as many processors reserved from CTest.
TIDY_JOBS := $(shell echo $$(( ($(JOBS) + 1) / 2 )))
TEST_DIR := build/test
DEMO_DIR := build/release

.PHONY: deps test demo build-test build-demo build-clang format clean

deps:
	@scripts/install-deps.sh

build-test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DREMUVAX_SANITIZE=ON -DREMUVAX_FUZZ=ON \
	  -DREMUVAX_TEST_SEAMS=ON -DREMUVAX_TIDY_JOBS=$(TIDY_JOBS)
	cmake --build $(TEST_DIR) -j $(JOBS)

test: build-test
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  scripts/with-mariadb.sh ctest --test-dir $(TEST_DIR) -j $(JOBS) --output-on-failure --no-tests=error

build-demo: deps
	cmake -S . -B $(DEMO_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(DEMO_DIR) -j $(JOBS)

demo: build-demo
	@scripts/demo.sh $(DEMO_DIR)

# The whole tree (tests, benchmarks and fuzz target included) built with clang 14, warnings as errors.
build-clang: deps
	cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DREMUVAX_FUZZ=ON -DREMUVAX_TEST_SEAMS=ON
	cmake --build build/clang -j $(JOBS)

# Formats the sources with clang-format 14; `make test` checks that they are.
format: deps
	@scripts/format.sh

clean:
	rm -rf build
