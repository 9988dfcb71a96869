# Thin entry points; the work is done by the scripts under scripts/.
.PHONY: setup build run test

setup:
	scripts/setup

build: setup
	scripts/build

run:
	scripts/run

test:
	scripts/test
