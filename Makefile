# The two set-up commands: `make demo` and `make test`. Each first installs what it uses and the
# machine lacks, and nothing else: the demo runs on SQLite alone, the tests need the MariaDB server
# too. `make tidy` runs clang-tidy on the tests' build, apart from the tests (a long check that says
# nothing of the engine on this machine); CI runs it after them.
JOBS ?= $(shell nproc)
# Many tests spend much of their time waiting (on the MariaDB server, on a lock, on a server kept
# silent on purpose): one uses about half a processor, so that `make test` runs half as many again
# as there are processors.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 3 / 2 )))
TEST_DIR := build/test
DEMO_DIR := build/release
TEST_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: deps deps-build deps-demo test demo tidy build-test build-test-tree build-demo build-clang \
  format clean

# Every package of every target.
deps:
	@scripts/install-deps.sh

# What the tests' build needs.
deps-build:
	@scripts/install-deps.sh build test-build

deps-demo:
	@scripts/install-deps.sh build demo

build-test: deps-build build-test-tree

build-test-tree:
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DREMUVAX_SANITIZE=ON -DREMUVAX_FUZZ=ON \
	  -DREMUVAX_TEST_SEAMS=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

# The packages only the tests' run needs (the MariaDB server above all) install while the tree
# builds: apt installs one set at a time, so the build's own come first. A user who is not root is
# asked for the password before the build, and the run's packages then install before it too.
test: deps-build
	@log=$$(mktemp); \
	if [ "$$(id -u)" -eq 0 ]; then scripts/install-deps.sh test-run >"$$log" 2>&1 & deps=$$!; \
	else scripts/install-deps.sh test-run; deps=; fi; \
	built=0; $(MAKE) --no-print-directory build-test-tree || built=$$?; \
	installed=0; [ -z "$$deps" ] || wait $$deps || installed=$$?; \
	cat "$$log"; rm -f "$$log"; \
	[ $$installed -eq 0 ] || { echo "make test: the tests' packages could not be installed" >&2; exit 1; }; \
	[ $$built -eq 0 ] || exit $$built; \
	$(TEST_ENV) scripts/with-mariadb.sh ctest --test-dir $(TEST_DIR) -j $(TEST_JOBS) \
	  --output-on-failure --no-tests=error

build-demo: deps-demo
	cmake -S . -B $(DEMO_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(DEMO_DIR) -j $(JOBS)

demo: build-demo
	@scripts/demo.sh $(DEMO_DIR)

# The checks of .clang-tidy on src/, tools/ and fixtures/ as the tests' build compiles them, on every
# processor.
tidy: deps-build
	@scripts/install-deps.sh tidy
	@$(MAKE) --no-print-directory build-test-tree
	scripts/tidy.sh $(TEST_DIR) $(JOBS)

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
