# make run    installs what is missing, builds, plays the show (without a
#             display: captures it to kestrel.mp4)
# make test   installs what is missing, builds, runs every test but the page's
# make web    installs what is missing, builds the show for a browser into build-web/
# make test-web  builds build/ and build-web/, runs the page's tests in headless Chromium
#             (build-web/ also holds studio.html, the TexGen studio)
# make deb    installs what is missing, builds, packs build/kestrel_<version>_amd64.deb
BUILD ?= build
JOBS  ?= $(shell nproc)
# ON makes every compiler warning an error; `make test` (what CI runs) sets it.
WERROR ?= OFF

.PHONY: run test test-web test-sanitize test-memory soak build deps run-deps test-deps bench fuzz assets clean web web-serve
.PHONY: deb bench-farm test-av bench-studio bench-jumps

run: run-deps build
	scripts/run.sh $(BUILD)

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKESTREL_WERROR=$(WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

deps:
	scripts/install-deps.sh build

run-deps:
	scripts/install-deps.sh run

test-deps:
	scripts/install-deps.sh test

test: WERROR = ON
test: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE 'web|av'
	scripts/fuzz-smoke.sh 20

# The page's tests (label web) in headless Chromium against a fresh build-web/;
# a missing browser, node or web build fails here rather than skipping.
test-web: WERROR = ON
test-web: test-deps build web
	cd $(BUILD) && KESTREL_WEB_TESTS=required ctest --output-on-failure -L web

# The page's clock against the sound heard on a PulseAudio null sink, in
# Chromium and Firefox ESR (label av); outside CI until it passes every time.
test-av: WERROR = ON
test-av: test-deps build web
	cd $(BUILD) && KESTREL_WEB_TESTS=required ctest --output-on-failure -L av

# `apt install ./build/kestrel_*.deb` installs it (README, "Install").
deb:
	scripts/install-deps.sh deb
	$(MAKE) build
	cd $(BUILD) && cpack -G DEB

# The whole suite under AddressSanitizer + UndefinedBehaviorSanitizer (clang).
test-sanitize: test-deps
	scripts/test-sanitize.sh $(JOBS)

# The hwl and texgen tests under valgrind memcheck (slow, outside CI).
test-memory: test-deps
	scripts/test-memory.sh $(BUILD) $(JOBS)

# The whole show offline under the sanitizer build, resident memory sampled.
soak: test-deps
	scripts/soak.sh

bench: test-deps build
	scripts/bench.sh $(BUILD)

# The studio page's render of bw_one, pause to picture, beside texgen render's.
bench-studio: test-deps build web
	cd tests/web && { [ -d node_modules/playwright-core ] || PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund; }
	node scripts/studio-bench.mjs build-web $(BUILD)/texgen data

# Jump latency on the desktop and on the page, side by side, with the load.
bench-jumps: test-deps build web
	cd tests/web && { [ -d node_modules/playwright-core ] || PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund; }
	scripts/jump-bench.sh $(BUILD)

# The capture farm's figures: replay time, one process against the farm, and
# segment speeds at upload sizes (100 min on 2 cores with software GL).
bench-farm: run-deps build
	scripts/farm-bench.sh $(BUILD)

fuzz:
	scripts/install-deps.sh test
	scripts/fuzz-smoke.sh 60

assets: build
	scripts/install-deps.sh assets
	$(MAKE) -C assets BUILD=$(abspath $(BUILD))

# Debian's emscripten finds its JavaScript modules only through NODE_PATH.
web:
	scripts/install-deps.sh web
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
	  -DKESTREL_WERROR=$(WERROR) >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build build-web -j $(JOBS)

WEB_PORT ?= 8000
web-serve: web
	@echo "serving build-web/ at http://127.0.0.1:$(WEB_PORT)/index.html and studio.html (Ctrl+C ends)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory build-web

clean:
	rm -rf $(BUILD) build-fuzz build-asan build-web
