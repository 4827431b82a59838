# The two commands of the README. Both install what is missing first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: play test setup build-dev build-release bench curve atlas format clean web play-web test-web

setup:
	@tools/setup

build-release: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

build-dev: setup
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

play: build-release
	./build/release/rollway $(ARGS)

test: build-dev
	ctest --preset dev -j $(JOBS)

# The browser build: the site in build/web (module, page, service worker), with its sizes.
web: setup
	cmake --preset web
	cmake --build --preset web -j $(JOBS)

play-web: web
	tools/serve build/web 8080

# The browser tests alone, in one engine (ENGINE=chromium, firefox or webkit) or in all three.
ENGINE ?= chromium firefox webkit
test-web: setup
	tests/web/run build $(ENGINE)

# The benchmarks, then a desktop frame under Xvfb against a window that only clears.
bench: build-release
	./build/release/rollway_bench
	bench/desktop_frame.sh build/release

# The level table's full check: levels 1-100 over 20 seeds, then the tail's cap over 100 seeds;
# fails when a check fails. The chart of levels 1-100 goes to build/curve.png.
curve: build-release
	./build/release/rollway --report --levels 1-100 --seeds 20 --out build/curve.png
	./build/release/rollway --report --levels 1000-1000 --seeds 100

# Paints the art atlas again into content/art and bakes source-art's font into content/fonts
# (after a painter, a look or the font changed).
atlas: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target make_atlas
	./build/release/make_atlas content source-art

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp' '*.inl')

clean:
	rm -rf build
