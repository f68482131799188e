# Thin driver around CMake so that a fresh machine needs only `make run` or
# `make test`: both first make sure the Debian packages of the build are
# there (installing them when run as root, naming the sudo line otherwise).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=

# What the build and the tests need; see the README for why each is there.
PACKAGES ?= cmake make g++ pkgconf libgtest-dev libgit2-dev libtomlplusplus-dev libcli11-dev \
            tmux python3 man-db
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
	cmake --build $(BUILD) -j $(JOBS)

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
