# make run    installs what is missing, builds, plays the show
# make test   installs what is missing, builds, runs every test
BUILD ?= build
JOBS  ?= $(shell nproc)
# ON makes every compiler warning an error; `make test` (what CI runs) sets it.
WERROR ?= OFF

.PHONY: run test build deps test-deps bench fuzz assets clean

run: deps build
	./$(BUILD)/kestrel

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKESTREL_WERROR=$(WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

deps:
	scripts/install-deps.sh build

test-deps:
	scripts/install-deps.sh test

test: WERROR = ON
test: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	scripts/fuzz-smoke.sh

bench: test-deps build
	scripts/bench.sh $(BUILD)

fuzz:
	scripts/install-deps.sh test
	scripts/fuzz-smoke.sh 60

assets: build
	scripts/install-deps.sh assets
	$(MAKE) -C assets BUILD=$(abspath $(BUILD))

clean:
	rm -rf $(BUILD) build-fuzz
