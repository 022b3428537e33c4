# Newcomer's entry points: `make run` and `make test`. Each target first
# installs the Debian 12 packages it needs and no others (through sudo when
# not root), then configures and builds with CMake and Ninja.

BUILD      := build
SANITIZE   := build-sanitize
OLDCPU     := build-oldcpu
FUZZ       := build-fuzz
WINDOWS    := build-windows
WINDOWS_GUI := build-windows-gui
FUZZ_TIME  ?= 60
JOBS       ?= $(shell nproc)

# What each target needs beyond a minimal Debian 12, one list per target;
# the lists build on one another. tests/setup/package-lists.sh checks that
# each names every package its target's commands use.
PKG_BUILD    := cmake ninja-build g++ binutils make
PKG_RUN      := $(PKG_BUILD) qt6-base-dev qt6-qpa-plugins libxcb1-dev libxkbcommon-dev \
                fonts-liberation2 fonts-dejavu-core
PKG_TEST     := $(PKG_RUN) libgtest-dev xvfb openbox xdotool x11-utils imagemagick \
                bindfs fuse3 xfsprogs e2fsprogs acl util-linux mount strace exfat-fuse \
                exfatprogs fusefat dosfstools \
                xfwm4 metacity dbus-daemon weston qt6-wayland
PKG_SANITIZE := $(PKG_TEST)
PKG_OLDCPU   := $(PKG_TEST) qemu-user
PKG_FUZZ     := $(PKG_BUILD) clang libclang-rt-14-dev
PKG_BENCH    := $(PKG_RUN) libbenchmark-dev time python3
PKG_PACKAGE  := $(PKG_RUN) dpkg-dev lintian desktop-file-utils appstream
PKG_WINDOWS  := $(PKG_BUILD) g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest \
                wine64 bsdutils icoutils
PKG_WINDOWS_GUI := $(PKG_WINDOWS) $(PKG_TEST) qt6-base-dev-tools dpkg-dev xz-utils

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# $(call install,PACKAGES): installs those of PACKAGES that are missing.
define install
	@missing=""; \
	for p in $(1); do \
	    dpkg-query -W -f='$${db:Status-Status}' "$$p" 2>/dev/null | grep -qx installed || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	    echo "Installing:$$missing"; \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi
endef

# $(call configure,PRESET,FOLDER[,CMAKE ARGUMENTS]): the folder's
# configuration, its log kept out of sight unless it fails; run each time,
# so that packages installed since are found.
define configure
	@mkdir -p $(2); \
	cmake --preset $(1) $(3) >$(2)/configure.log || { cat $(2)/configure.log; exit 1; }
endef

# Ninja's progress where it updates one line on a terminal, quiet in a log:
# make sets MAKE_TERMOUT when its output is a terminal.
QUIET_BUILD = $(if $(MAKE_TERMOUT),,-- --quiet)

.PHONY: all deps deps-run deps-test deps-sanitize deps-oldcpu deps-fuzz deps-bench deps-package \
        deps-windows deps-windows-gui print-packages configure build run test test-sanitize \
        test-oldcpu test-windows test-windows-gui qt-windows package-windows try-windows fuzz \
        bench package test-package clean

all: build

deps-run:         ; $(call install,$(PKG_RUN))
deps-test:        ; $(call install,$(PKG_TEST))
deps-sanitize:    ; $(call install,$(PKG_SANITIZE))
deps-oldcpu:      ; $(call install,$(PKG_OLDCPU))
deps-fuzz:        ; $(call install,$(PKG_FUZZ))
deps-bench:       ; $(call install,$(PKG_BENCH))
deps-package:     ; $(call install,$(PKG_PACKAGE))
deps-windows:     ; $(call install,$(PKG_WINDOWS))
deps-windows-gui: ; $(call install,$(PKG_WINDOWS_GUI))
# Everything any target needs.
deps:             ; $(call install,$(sort $(PKG_OLDCPU) $(PKG_FUZZ) $(PKG_BENCH) $(PKG_PACKAGE) \
                                          $(PKG_WINDOWS_GUI)))

# `make print-packages TARGET=test`: that target's list, one per line.
print-packages:
	@for p in $(sort $(PKG_$(shell echo '$(TARGET)' | tr a-z- A-Z_))); do echo "$$p"; done

configure: deps-test
	$(call configure,default,$(BUILD))

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program as it ships, the splash window first; only it is built.
run: deps-run
	$(call configure,default,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS) --target zeichenfluss $(QUIET_BUILD)
	$(BUILD)/bin/zeichenfluss

# CTest's progress on one line on a terminal, only what did not pass
# elsewhere (tests/run-ctest.sh).
test: deps-test
	$(call configure,default,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS) $(QUIET_BUILD)
	@tests/run-ctest.sh $(BUILD) -j $(JOBS)

test-sanitize: deps-sanitize
	$(call configure,sanitize,$(SANITIZE))
	cmake --build $(SANITIZE) -j $(JOBS) $(QUIET_BUILD)
	@tests/run-ctest.sh $(SANITIZE) -j $(JOBS)

# The Qt-free tests on an emulated Core 2 (SSE2, SSSE3; no SSE4, AVX, AVX2),
# of the release build and of a debug build without sanitizers, whose
# helpers stay out of line: nothing built for AVX2 may run there, and the
# encoder must pick SSE2 (tests/oldcpu/run-oldcpu.sh).
test-oldcpu: deps-oldcpu build
	cmake --preset oldcpu
	cmake --build $(OLDCPU) -j $(JOBS)
	ctest --test-dir $(OLDCPU) --output-on-failure -R '^InstructionSetObjects\.'
	tests/oldcpu/run-oldcpu.sh $(JOBS) $(BUILD) $(OLDCPU)

# $(call wine_ctest,FOLDER[,CTEST ARGUMENTS]): the build folder's tests run
# under Wine in the folder's own Wine prefix, CTest's status left in the
# shell variable status. A Wine server kept running with its services
# started beforehand lets each test start in a fraction of a second instead
# of waiting for the services to wind down. No test runs twice: one that
# fails under Wine is a failure.
define wine_ctest
export WINEPREFIX="$(CURDIR)/$(1)/wineprefix" LANG=C.UTF-8 WINEDEBUG=-all \
       WINEDLLOVERRIDES=mscoree,mshtml=; \
wine=$$(command -v wine || echo /usr/lib/wine/wine64); \
server=$$(command -v wineserver || echo /usr/lib/wine/wineserver); \
"$$server" -p && "$$wine" wineboot >/dev/null 2>&1 </dev/null; \
ctest --test-dir $(1) --output-on-failure -j $(JOBS) $(2); \
status=$$?; "$$server" -k
endef

# Everything for Windows: the Qt-free libraries, the command-line converter
# and their tests built for 64-bit Windows with MinGW-w64, linked on their
# own, and run under Wine; then the whole program, its tests and the zip
# with real windows (test-windows-gui).
test-windows: deps-windows
	cmake --preset windows
	cmake --build $(WINDOWS) -j $(JOBS)
	@$(call wine_ctest,$(WINDOWS)); exit $$status
	@$(MAKE) --no-print-directory test-windows-gui

# Qt for Windows, built once from Debian's source package into a cache
# outside the build folders (tools/windows/build-qt.sh; some minutes).
qt-windows: deps-windows-gui
	tools/windows/build-qt.sh

# The whole program and all its tests for Windows, against that Qt, the Qt
# tests on Qt's offscreen platform under Wine (see cmake/wine-qt.cmake), the
# test of Windows' own drive letters, colours and task bar with real windows
# in a prefix of its own (tests/shell/on-windows.sh). Two Qt tests once hung
# together in Wine for minutes on a fresh prefix: a test that takes two
# minutes counts as failed. Then the zip as a
# user meets it, with real windows (try-windows, 15 s); its screenshots in
# build-windows/screenshots/.
WINDOWS_ZIP = $(BUILD)/zeichenfluss-$$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $(WINDOWS_GUI)/CMakeCache.txt)-win64.zip
WINDOWS_GUI_BUILD = qt=$$(JOBS=$(JOBS) tools/windows/build-qt.sh) || exit 1; \
	export ZF_QT_WINDOWS="$$qt"; \
	cmake --preset windows-gui && cmake --build $(WINDOWS_GUI) -j $(JOBS) || exit 1
# The zip made (package-windows), and tried (try-windows).
WINDOWS_PACKAGE = tools/windows/package.sh $(WINDOWS_GUI) "$$qt" $(WINDOWS_ZIP) && \
	tests/package/check-windows-zip.sh $(WINDOWS_ZIP)
WINDOWS_TRY = tools/windows/try-window.sh $(WINDOWS_ZIP) $(WINDOWS)/screenshots
test-windows-gui: deps-windows-gui
	@$(WINDOWS_GUI_BUILD); \
	$(call wine_ctest,$(WINDOWS_GUI),--timeout 120); [ $$status = 0 ] || exit $$status; \
	$(WINDOWS_PACKAGE) && $(WINDOWS_TRY)

# The Windows program as a zip: both programs with the DLLs and Qt plugins
# they need, a read-me, the licences and a sample (tools/windows/package.sh),
# its contents checked (tests/package/check-windows-zip.sh).
package-windows: deps-windows-gui
	@$(WINDOWS_GUI_BUILD); $(WINDOWS_PACKAGE)

# The zip unpacked and started under Wine with real windows (Xvfb, openbox):
# the splash, the main window, a conversion, the information window, the end
# checked; screenshots in build-windows/screenshots/.
try-windows: package-windows
	$(WINDOWS_TRY)

# A Debian package of the program (build/zeichenfluss_VERSION_ARCH.deb),
# its contents, lintian, the desktop entry and the AppStream file checked
# (tests/package/check-package.sh).
package: deps-package
	$(call configure,default,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS) --target zeichenfluss zeichenfluss-convert zf_docs $(QUIET_BUILD)
	cd $(BUILD) && cpack
	tests/package/check-package.sh $(BUILD)

# The package installed with dpkg, both programs run, and removed again
# without a trace; root only (CI runs it).
test-package: package
	tests/package/install-package.sh $(BUILD)

# Each fuzzer works on a copy of its seed corpus, which stays as committed;
# inputs that break the conversion land in $(FUZZ)/artifacts/. convert_fuzz
# takes random bytes as the source; seams_fuzz small programs that expand
# into sources of up to 2 MiB (see tests/fuzz/seams_fuzz.cpp).
fuzz: deps-fuzz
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

bench: deps-bench
	$(call configure,default,$(BUILD),-DZF_BUILD_BENCH=ON)
	cmake --build $(BUILD) -j $(JOBS) --target zeichenfluss-convert zf-bench $(QUIET_BUILD)
	bench/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE) $(OLDCPU) $(FUZZ) $(WINDOWS) $(WINDOWS_GUI)
