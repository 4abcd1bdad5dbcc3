# The two commands of the README: `make run` and `make test`.
# Both install what is missing first (scripts/install-deps is idempotent).

BUILD ?= build
CMAKE_FLAGS ?=
# `make install` copies the application, its desktop entry, icon and metainfo under PREFIX.
PREFIX ?= /usr/local
# `make package` builds the Debian package in its own release build, without tests.
PACKAGE_BUILD ?= build-package

.PHONY: all deps configure build run test bench screenshots clean install package

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

run: build
	$(BUILD)/src/window/tarnel

test: build
	scripts/run-tests $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: | deps
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DTARNEL_BUILD_TESTS=OFF -DTARNEL_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD) --target package
	@ls $(PACKAGE_BUILD)/tarnel_*.deb

bench: build
	scripts/run-bench $(BUILD)

clean:
	rm -rf $(BUILD) $(PACKAGE_BUILD)
