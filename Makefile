# Thin driver around CMake so that a fresh machine needs only `make run` or
# `make test`: both first make sure the Debian packages of the build are
# there (installing them when run as root, naming the sudo line otherwise).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# The targets that make build (and so make test) builds; all of them unless
# named, such as bastidy_test_programs for what ctest runs and no more.
TARGETS ?=
PREFIX ?= /usr/local
DESTDIR ?=

# What the build and the tests need; see the README for why each is there.
PACKAGES ?= cmake make g++ pkgconf libgtest-dev libgit2-dev libtomlplusplus-dev libcli11-dev \
            nlohmann-json3-dev tmux python3 man-db neovim patch git
# What make package needs beyond them: dpkg-shlibdeps finds the .deb's
# dependencies.
PACKAGE_TOOLS ?= dpkg-dev file

.PHONY: all build run test install package clean packages

all: build

packages:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' "$$p" 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	  else \
	    echo "missing Debian packages:$$missing"; \
	    echo "install them with:"; \
	    echo "  sudo apt-get install --no-install-recommends$$missing"; \
	    exit 1; \
	  fi; \
	fi

$(BUILD)/CMakeCache.txt: | packages
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: packages $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))

run: build
	./$(BUILD)/bastidy $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: PACKAGES += $(PACKAGE_TOOLS)
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)

# --- Windows -----------------------------------------------------------------
# bastidy.exe cross-compiled with Debian's MinGW-w64, linked statically, and
# zipped with the README; test-windows builds the unit and screen tests with
# the same compiler and runs them and the end-to-end tests under wine.
WINDOWS_BUILD ?= build-windows
WINDOWS_PACKAGES ?= cmake make g++-mingw-w64-x86-64-posix mingw-w64 googletest wine64 zip \
  python3 tmux libdtl-dev libtomlplusplus-dev libcli11-dev nlohmann-json3-dev
WINDOWS_ZIP ?= bastidy-windows-x86_64.zip
# wine keeps a Windows installation of its own beside the build, made on
# first use; the tests find it there too (see tests/CMakeLists.txt).
WINE_PREFIX = $(abspath $(WINDOWS_BUILD))/wine-prefix
WINE = WINEPREFIX=$(WINE_PREFIX) WINEDEBUG=-all /usr/lib/wine/wine64

# The Windows tests are a few large parts (see tests/CMakeLists.txt) that
# run side by side.
WINDOWS_TEST_JOBS ?= 6

.PHONY: windows windows-tests test-windows windows-packages wine-prefix

windows-packages:
	@$(MAKE) --no-print-directory packages PACKAGES="$(WINDOWS_PACKAGES)"

$(WINDOWS_BUILD)/CMakeCache.txt: | windows-packages
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release

# The build keeps its own -j, out of the jobserver of a parallel make that
# runs this beside the wine prefix (windows-tests).
windows: windows-packages $(WINDOWS_BUILD)/CMakeCache.txt
	MAKEFLAGS= cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target bastidy
	cd $(WINDOWS_BUILD) && rm -f $(WINDOWS_ZIP) && zip -q -j $(WINDOWS_ZIP) bastidy.exe && \
	  zip -q -j -l $(WINDOWS_ZIP) ../README.md

# The Windows machine the tests run on: drives C: (the system) and D: (the
# file system of this machine, where wine shows it as Z: by default), and
# temporary files in C:\TEMP.
$(WINE_PREFIX)/bastidy-ready: | windows-packages
	mkdir -p $(WINDOWS_BUILD)
	$(WINE) wineboot --init >/dev/null 2>&1 || true
	WINEPREFIX=$(WINE_PREFIX) /usr/lib/wine/wineserver --wait
	mkdir -p $(WINE_PREFIX)/drive_c/TEMP
	rm -f $(WINE_PREFIX)/dosdevices/z: && ln -sfn / $(WINE_PREFIX)/dosdevices/d:
	for v in TEMP TMP; do \
	  $(WINE) reg add 'HKCU\Environment' /v $$v /t REG_EXPAND_SZ /d 'C:\TEMP' /f \
	    >/dev/null || exit 1; \
	done
	WINEPREFIX=$(WINE_PREFIX) /usr/lib/wine/wineserver --wait
	touch $@

wine-prefix: $(WINE_PREFIX)/bastidy-ready

# Everything that test-windows runs. wine's first start, which makes the
# prefix, takes a while and little of the machine: it runs beside the build
# of bastidy.exe.
windows-tests: windows-packages
	@$(MAKE) --no-print-directory -j 2 windows wine-prefix
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

test-windows: windows-tests
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(WINDOWS_TEST_JOBS)

# --- Fuzzing -----------------------------------------------------------------
# libFuzzer targets for the line reader and the organizer, built with clang
# and its fuzzer runtime; fuzz runs each for BASTIDY_FUZZ_SECONDS (20 s).
FUZZ_BUILD ?= build-fuzz
FUZZ_PACKAGES ?= $(PACKAGES) clang libclang-rt-14-dev

.PHONY: fuzz fuzz-packages

fuzz-packages:
	@$(MAKE) --no-print-directory packages PACKAGES="$(FUZZ_PACKAGES)"

fuzz: fuzz-packages
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DBASTIDY_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_reader fuzz_organizer
	ctest --test-dir $(FUZZ_BUILD) -R fuzz_ --output-on-failure
