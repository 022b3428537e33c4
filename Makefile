# Newcomer's entry points: `make run` and `make test`. Both install what the
# build needs on Debian 12 first, then configure and build with CMake and Ninja.

BUILD      := build
SANITIZE   := build-sanitize
OLDCPU     := build-oldcpu
FUZZ       := build-fuzz
WINDOWS    := build-windows
WINDOWS_GUI := build-windows-gui
FUZZ_TIME  ?= 60
JOBS       ?= $(shell nproc)

# Every Debian package the build, the tests and the benchmarks need, in one place.
PACKAGES := cmake ninja-build g++ make libgtest-dev libbenchmark-dev \
            qt6-base-dev qt6-qpa-plugins libxcb1-dev fonts-dejavu-core fonts-liberation2 \
            time dpkg-dev xvfb openbox xdotool x11-utils imagemagick \
            clang libclang-rt-14-dev \
            g++-mingw-w64-x86-64-posix googletest wine64 bsdutils bindfs fuse3 qemu-user \
            xfsprogs e2fsprogs acl util-linux mount qt6-base-dev-tools xz-utils icoutils \
            xfwm4 metacity dbus-daemon weston qt6-wayland

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build run test test-sanitize test-oldcpu test-windows test-windows-gui qt-windows package-windows try-windows fuzz bench package clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${db:Status-Status}' "$$p" 2>/dev/null | grep -qx installed || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	    echo "Installing:$$missing"; \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

$(BUILD)/build.ninja: | deps
	cmake --preset default

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program as it ships: the splash window first.
run: build
	$(BUILD)/bin/zeichenfluss

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake --preset sanitize
	cmake --build $(SANITIZE) -j $(JOBS)
	ctest --test-dir $(SANITIZE) --output-on-failure -j $(JOBS)

# The Qt-free tests on an emulated Core 2 (SSE2, SSSE3; no SSE4, AVX, AVX2),
# of the release build and of a debug build without sanitizers, whose
# helpers stay out of line: nothing built for AVX2 may run there, and the
# encoder must pick SSE2 (tests/oldcpu/run-oldcpu.sh).
test-oldcpu: build
	cmake --preset oldcpu
	cmake --build $(OLDCPU) -j $(JOBS)
	ctest --test-dir $(OLDCPU) --output-on-failure -R '^InstructionSetObjects\.'
	tests/oldcpu/run-oldcpu.sh $(JOBS) $(BUILD) $(OLDCPU)

# The Qt-free libraries, the command-line converter and their tests built for
# 64-bit Windows with MinGW-w64 and run under Wine, in the build's own Wine
# prefix. A Wine server kept running with its services started beforehand
# lets each test start in a fraction of a second instead of waiting for the
# services to wind down. Wine now and then fails to start a process at all
# (status 1 at once, no output): such a test gets two more tries.
test-windows: deps
	cmake --preset windows
	cmake --build $(WINDOWS) -j $(JOBS)
	@export WINEPREFIX="$(CURDIR)/$(WINDOWS)/wineprefix" LANG=C.UTF-8 WINEDEBUG=-all \
	        WINEDLLOVERRIDES=mscoree,mshtml=; \
	wine=$$(command -v wine || echo /usr/lib/wine/wine64); \
	server=$$(command -v wineserver || echo /usr/lib/wine/wineserver); \
	"$$server" -p && "$$wine" wineboot >/dev/null 2>&1 </dev/null; \
	ctest --test-dir $(WINDOWS) --output-on-failure -j $(JOBS) --repeat until-pass:3; \
	status=$$?; "$$server" -k; exit $$status

# Qt for Windows, built once from Debian's source package into a cache
# outside the build folders (tools/windows/build-qt.sh; some minutes).
qt-windows: deps
	tools/windows/build-qt.sh

# The whole program and all its tests for Windows, against that Qt, the Qt
# tests on Qt's offscreen platform under Wine (see cmake/wine-qt.cmake).
# Two Qt tests once hung together in Wine for minutes on a fresh prefix: a
# test that takes two minutes counts as failed and gets its further tries.
# Then the zip as a user meets it, with real windows (try-windows, 20 s).
WINDOWS_ZIP = $(BUILD)/zeichenfluss-$$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $(WINDOWS_GUI)/CMakeCache.txt)-win64.zip
WINDOWS_GUI_BUILD = qt=$$(JOBS=$(JOBS) tools/windows/build-qt.sh) || exit 1; \
	export ZF_QT_WINDOWS="$$qt"; \
	cmake --preset windows-gui && cmake --build $(WINDOWS_GUI) -j $(JOBS) || exit 1
test-windows-gui: deps
	@$(WINDOWS_GUI_BUILD); \
	export WINEPREFIX="$(CURDIR)/$(WINDOWS_GUI)/wineprefix" LANG=C.UTF-8 WINEDEBUG=-all \
	       WINEDLLOVERRIDES=mscoree,mshtml=; \
	wine=$$(command -v wine || echo /usr/lib/wine/wine64); \
	server=$$(command -v wineserver || echo /usr/lib/wine/wineserver); \
	"$$server" -p && "$$wine" wineboot >/dev/null 2>&1 </dev/null; \
	ctest --test-dir $(WINDOWS_GUI) --output-on-failure -j $(JOBS) --repeat until-pass:3 --timeout 120; \
	status=$$?; "$$server" -k; [ $$status = 0 ] || exit $$status; \
	tools/windows/package.sh $(WINDOWS_GUI) "$$qt" $(WINDOWS_ZIP) && \
	tools/windows/try-window.sh $(WINDOWS_ZIP) $(WINDOWS_GUI)/screenshots

# The Windows program as a zip: both programs with the DLLs and Qt plugins
# they need and the licences of those (tools/windows/package.sh).
package-windows: deps
	@$(WINDOWS_GUI_BUILD); \
	tools/windows/package.sh $(WINDOWS_GUI) "$$qt" $(WINDOWS_ZIP)

# The zip unpacked and started under Wine with real windows (Xvfb, openbox):
# the splash, the main window, a conversion, the information window, the end
# checked; screenshots in build-windows-gui/screenshots/.
try-windows: package-windows
	tools/windows/try-window.sh $(WINDOWS_ZIP) $(WINDOWS_GUI)/screenshots

# A Debian package of the program (build/zeichenfluss_VERSION_ARCH.deb).
package: build
	cd $(BUILD) && cpack

# Each fuzzer works on a copy of its seed corpus, which stays as committed;
# inputs that break the conversion land in $(FUZZ)/artifacts/. convert_fuzz
# takes random bytes as the source; seams_fuzz small programs that expand
# into sources of up to 2 MiB (see tests/fuzz/seams_fuzz.cpp).
fuzz: deps
	cmake --preset fuzz
	cmake --build $(FUZZ) -j $(JOBS) --target convert_fuzz seams_fuzz
	rm -rf $(FUZZ)/corpus $(FUZZ)/seams-corpus
	mkdir -p $(FUZZ)/corpus $(FUZZ)/seams-corpus $(FUZZ)/artifacts
	cp tests/fuzz/corpus/* $(FUZZ)/corpus/
	cp tests/fuzz/seams-corpus/* $(FUZZ)/seams-corpus/
	$(FUZZ)/bin/convert_fuzz -max_total_time=$(FUZZ_TIME) -max_len=20000 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ)/artifacts/ $(FUZZ)/corpus
	$(FUZZ)/bin/seams_fuzz -max_total_time=$(FUZZ_TIME) -max_len=512 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ)/artifacts/ $(FUZZ)/seams-corpus

bench: build
	bench/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE) $(OLDCPU) $(FUZZ) $(WINDOWS) $(WINDOWS_GUI)
