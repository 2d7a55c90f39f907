# The two set-up commands: `make run` and `make test`. Both install what is missing first.
# The checks (docs/CHECKS.md), each with clang in a build folder of its own: `make fuzz`, `make test-asan`,
# `make test-tsan`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CTEST_ARGS ?=
FUZZ_DIR ?= build-fuzz
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 4
CHECK_JOBS ?= 4
# The suites with threads of their own, for ThreadSanitizer.
TSAN_LABELS ?= ^(common|zvclient|network|database)$$
TSAN_TARGETS ?= test_common test_common_widgets test_zvclient test_network test_database
# The embedded-browser suite starts the stand-in and the browser's own processes, like the live suites.
# The two deadline tests that start a child program do so through Qt's process start too; two crash
# cases fork a child of the threaded test program that starts a thread before it crashes on purpose,
# which this ThreadSanitizer refuses (it ends such a child before the crash). All four run in the plain
# and the AddressSanitizer runs.
TSAN_CHILD_TESTS := ^TestDeadline\.(AWindowNobody|AMainThreadBlocked)|^Cases/CrashKinds\..*/(uncaughtException|twoThreadsAtOnce)$$
TSAN_EXCLUDE ?= _live$$|^test_network_widgets$$|$(TSAN_CHILD_TESTS)
SANITIZER_FILES := $(CURDIR)/tests/sanitizers
CHECKS_CMAKE = cmake -S . $$(command -v ninja >/dev/null 2>&1 && echo -G Ninja) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
               -DCMAKE_CXX_COMPILER=clang++ -DQUILLMATE_BUILD_BENCH=OFF

# Configures a check folder, or configures it again when it exists (keeping its generator): each library's
# headers are linked into its staged include folder when configuring, so a folder kept from an earlier tree
# gets the headers added since before it builds.
configure_checks = @if test -f $(1)/CMakeCache.txt; then cmake -S . -B $(1) $(2) >/dev/null; \
                   else $(CHECKS_CMAKE) -B $(1) $(2); fi

.PHONY: all deps deps-checks configure build test run bench clean format format-check build-cost fuzz test-asan test-tsan soak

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

# The format check comes first: it takes seconds, the build minutes. The suites' temporary files go to a
# folder of the run's own, whose peak size is printed at the end (scripts/test-with-peak.sh).
test: format-check build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen $(CURDIR)/scripts/test-with-peak.sh \
	  ctest --output-on-failure --parallel $(JOBS) $(CTEST_ARGS)

# The send-once fault schedules, SCHEDULES of them from seed SEED_FIRST, for long runs; a failing schedule
# prints its seed and the line that replays it. A soak runs as long as its schedules take: no test deadline
# (each schedule keeps its own).
SCHEDULES ?= 2000
SEED_FIRST ?= 1
SOAK_WORKERS ?= 2
soak: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS) --target test_sendonce
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen QUILLMATE_TEST_DEADLINE=0 QUILLMATE_SENDONCE_SCHEDULES=$(SCHEDULES) \
	  QUILLMATE_SENDONCE_FIRST=$(SEED_FIRST) QUILLMATE_SENDONCE_WORKERS=$(SOAK_WORKERS) \
	  ./tests/test_sendonce --gtest_filter='SendOnce.*'

# FRESH=1: the stand-in marketplace starts from the demo shop again, forgetting what earlier runs changed.
FRESH ?=
run: build
	./scripts/run.sh $(BUILD_DIR) $(if $(filter 1 yes true,$(FRESH)),--fresh)

bench: build
	./scripts/run-bench.sh $(BUILD_DIR)

format: deps
	@./scripts/format.sh apply

format-check: deps
	@./scripts/format.sh check

# What a clean build costs in CPU seconds, with the compiler cache off.
build-cost: deps
	@./scripts/build-cost.sh

deps-checks:
	@./scripts/install-deps.sh --checks

# Every parser under libFuzzer for FUZZ_SECONDS each; an input that breaks a property fails the run.
fuzz: deps-checks
	$(call configure_checks,$(FUZZ_DIR),-DQUILLMATE_FUZZ=ON)
	cmake --build $(FUZZ_DIR) --parallel $(CHECK_JOBS) --target fuzz_all
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) ./scripts/run-fuzz.sh $(FUZZ_DIR)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps-checks
	$(call configure_checks,$(ASAN_DIR),-DQUILLMATE_SANITIZE=address)
	cmake --build $(ASAN_DIR) --parallel $(CHECK_JOBS)
	cd $(ASAN_DIR) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1 \
	  LSAN_OPTIONS=suppressions=$(SANITIZER_FILES)/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure --parallel $(CHECK_JOBS) $(CTEST_ARGS)

# The threaded suites under ThreadSanitizer. The live suites start their stand-in servers as child
# processes, which this ThreadSanitizer cannot follow through Qt's process start (it stops on its own
# check); they run under AddressSanitizer.
test-tsan: deps-checks
	$(call configure_checks,$(TSAN_DIR),-DQUILLMATE_SANITIZE=thread)
	cmake --build $(TSAN_DIR) --parallel $(CHECK_JOBS) --target $(TSAN_TARGETS)
	cd $(TSAN_DIR) && QT_QPA_PLATFORM=offscreen \
	  TSAN_OPTIONS="suppressions=$(SANITIZER_FILES)/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
	  ctest --output-on-failure --parallel $(CHECK_JOBS) -L '$(TSAN_LABELS)' -E '$(TSAN_EXCLUDE)' $(CTEST_ARGS)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(ASAN_DIR) $(TSAN_DIR)
