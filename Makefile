# Thin entry points; the work is done by the scripts under scripts/.
.PHONY: setup build run test fuzz bench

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

# Speed figures (signer ratios, wasm against native, asset server against nginx); not part of test.
bench:
	scripts/bench
