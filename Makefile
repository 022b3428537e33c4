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

# What each target needs beyond a minimal Debian 12, one list per target in
# tools/packages.list, which tests/setup/package-lists.sh checks.
# $(call packages,LIST...): the packages of those lists with the lists they
# build on; without a list, every list's.
packages = $(or $(shell tools/packages.sh $(1)),$(error no packages for $(1) in tools/packages.list))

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

.PHONY: all deps deps-run deps-build deps-test deps-sanitize deps-oldcpu deps-fuzz deps-bench deps-package \
        deps-windows deps-windows-gui print-packages configure build run test test-sanitize \
        test-oldcpu test-windows test-windows-gui qt-windows package-windows try-windows fuzz \
        bench package test-package clean

all: build

deps-run:         ; $(call install,$(call packages,run))
deps-build:       ; $(call install,$(call packages,build))
deps-test:        ; $(call install,$(call packages,test))
deps-sanitize:    ; $(call install,$(call packages,sanitize))
deps-oldcpu:      ; $(call install,$(call packages,oldcpu))
deps-fuzz:        ; $(call install,$(call packages,fuzz))
deps-bench:       ; $(call install,$(call packages,bench))
deps-package:     ; $(call install,$(call packages,package))
deps-windows:     ; $(call install,$(call packages,windows))
deps-windows-gui: ; $(call install,$(call packages,windows-gui))
# Everything any target needs.
deps:             ; $(call install,$(call packages))

# `make print-packages TARGET=test`: that target's list, one per line.
print-packages:
	@tools/packages.sh $(TARGET)

configure: deps-build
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
# encoder and the count and hash of the bytes read must pick SSE2
# (tests/oldcpu/run-oldcpu.sh).
test-oldcpu: deps-oldcpu build
	cmake --preset oldcpu
	cmake --build $(OLDCPU) -j $(JOBS)
	ctest --test-dir $(OLDCPU) --output-on-failure -R '^InstructionSetObjects\.'
	tests/oldcpu/run-oldcpu.sh $(JOBS) $(BUILD) $(OLDCPU)

# The Windows targets' steps (tools/windows/targets.sh), told the folders.
WINDOWS_STEPS = JOBS=$(JOBS) BUILD=$(BUILD) WINDOWS=$(WINDOWS) WINDOWS_GUI=$(WINDOWS_GUI) \
                tools/windows/targets.sh

# Everything for Windows: the Qt-free libraries, the command-line converter
# and their tests built for 64-bit Windows with MinGW-w64, linked on their
# own, and run under Wine; then the whole program, its tests and the zip
# with real windows (test-windows-gui).
test-windows: deps-windows
	cmake --preset windows
	cmake --build $(WINDOWS) -j $(JOBS)
	@$(WINDOWS_STEPS) ctest $(WINDOWS)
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
test-windows-gui: deps-windows-gui
	@$(WINDOWS_STEPS) test-gui

# The Windows program as a zip: both programs with the DLLs and Qt plugins
# they need, a read-me, the licences and a sample (tools/windows/package.sh),
# its contents checked (tests/package/check-windows-zip.sh).
package-windows: deps-windows-gui
	@$(WINDOWS_STEPS) package

# The zip unpacked and started under Wine with real windows (Xvfb, openbox):
# the splash, the main window, a conversion, the information window, the end
# checked; screenshots in build-windows/screenshots/.
try-windows: package-windows
	$(WINDOWS_STEPS) try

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
