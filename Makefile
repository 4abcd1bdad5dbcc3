# The two commands of the README: `make run` (the application only) and `make test` (everything,
# with the tests). Both install what is missing first (scripts/install-deps is idempotent).

BUILD ?= build
CMAKE_FLAGS ?=
# `make install` builds a stripped Release binary in INSTALL_BUILD (as the user, also under sudo)
# and copies it with its desktop entry, D-Bus service, icons, metainfo, manual page, copyright and
# changelog under PREFIX (asking for root only when PREFIX needs it), then updates the desktop's
# caches there; `make uninstall` removes what it copied. The same Release build as the package's.
PREFIX ?= /usr/local
# `make test` builds and runs the suite in a folder of its own, with assertions and sanitizers on
# (README.md, «The checked test build»); `make run`, `make build` and `make bench` keep the plain build in BUILD.
TEST_BUILD ?= build-test
INSTALL_BUILD ?= $(PACKAGE_BUILD)
# `make package` builds the Debian package in its own release build, without tests.
PACKAGE_BUILD ?= build-release

.PHONY: all deps test-deps configure configure-all app build run test bench screenshots clean install uninstall package

all: build

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --test

# A new build folder is set up for the application alone: the test tree needs the test tools.
$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DTARNEL_BUILD_TESTS=OFF -DTARNEL_BUILD_BENCH=OFF $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

# The same folder with the tests and benchmarks, once their tools are installed.
configure-all: test-deps
	cmake -S . -B $(BUILD) -G Ninja -DTARNEL_BUILD_TESTS=ON -DTARNEL_BUILD_BENCH=ON $(CMAKE_FLAGS)

# The application alone.
app: configure
	cmake --build $(BUILD) --target tarnel

# Everything: the application, its installed data, the tests and the benchmarks.
build: configure-all
	cmake --build $(BUILD)

run: app
	$(BUILD)/src/window/tarnel

# The checked test build: a Debug build (Qt's assertions) with the standard library's assertions,
# AddressSanitizer and UndefinedBehaviorSanitizer (TARNEL_CHECKED in CMakeLists.txt).
$(TEST_BUILD)/build.ninja: | test-deps
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNEL_CHECKED=ON \
	  -DTARNEL_BUILD_TESTS=ON -DTARNEL_BUILD_BENCH=OFF $(CMAKE_FLAGS)

test: test-deps $(TEST_BUILD)/build.ninja
	cmake --build $(TEST_BUILD)
	scripts/run-tests $(TEST_BUILD)

bench: build
	scripts/run-bench $(BUILD)

install: deps
	scripts/install $(PREFIX) $(INSTALL_BUILD)

uninstall:
	scripts/uninstall $(INSTALL_BUILD)

package:
	@scripts/install-deps --package
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DTARNEL_BUILD_TESTS=OFF -DTARNEL_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD) --target package
	@ls $(PACKAGE_BUILD)/tarnel_*.deb

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(PACKAGE_BUILD)
