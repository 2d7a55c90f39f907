# The two set-up commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CTEST_ARGS ?=

.PHONY: all deps configure build test run bench clean format format-check build-cost

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) $$(command -v ninja >/dev/null 2>&1 && echo -G Ninja) -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Ninja is looked for when configuring, after deps may have installed it.
configure: deps
	@$(MAKE) --no-print-directory $(BUILD_DIR)/CMakeCache.txt

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

# The format check comes first: it takes seconds, the build minutes.
test: format-check build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel $(JOBS) $(CTEST_ARGS)

run: build
	./scripts/run.sh $(BUILD_DIR)

bench: build
	./scripts/run-bench.sh $(BUILD_DIR)

format: deps
	@./scripts/format.sh apply

format-check: deps
	@./scripts/format.sh check

# What a clean build costs in CPU seconds, with the compiler cache off.
build-cost: deps
	@./scripts/build-cost.sh

clean:
	rm -rf $(BUILD_DIR)
