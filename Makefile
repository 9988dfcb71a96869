# Thin entry points; the work is done by the scripts under scripts/.
.PHONY: setup build run test fuzz

setup:
	scripts/setup

build: setup
	scripts/build

run:
	scripts/run

test:
	scripts/test

# The shell's fuzz targets (clang, libFuzzer, sanitizers); not part of test. FUZZ_SECONDS per target.
fuzz:
	scripts/fuzz
