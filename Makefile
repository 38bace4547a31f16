# Project commands. Each target installs missing Debian packages (as root),
# configures and builds before it runs.
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all setup build demo check check-sanitize bench eval format format-check clean data data-cyrillic \
	data-greek data-latin2 data-turkish data-baltic data-check data-lexicons

all: build

setup:
	@bash scripts/setup.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_ARGS)

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	$(BUILD)/cli/tarvisk --data $(BUILD)/data --stats samples/sample-page.pbm

check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory format-check

check-sanitize: setup
	cmake -S . -B $(BUILD_SAN) -DTVK_SANITIZE=ON -DTVK_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug $(CMAKE_ARGS)
	cmake --build $(BUILD_SAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(BUILD_SAN) --output-on-failure -j $(JOBS)

# Rebuilds the committed language data in data/ with the project's own
# generator and writes data/MANIFEST.json; the same package versions give
# byte-identical files.
# The Debian word lists of the lexicons (scripts/setup.sh installs them),
# and the hunspell dictionaries expanded into plain lists where a language
# has no plain list.
WORD_LISTS = wamerican wbritish wngerman wfrench wspanish witalian wdutch wswedish wnorwegian wdanish \
	     wportuguese wbrazilian hunspell-ru hunspell-el hunspell-es wpolish hunspell-cs hunspell-tr hunspell-lv
HUNSPELL_LISTS = ru_RU el_GR es_ES cs_CZ tr_TR:stems lv_LV
EXPANDED = $(BUILD)/langdata/words
PKG_VERSION = $(shell dpkg-query -W -f='$${Version}' $(1) 2>/dev/null)
# The line-confidence networks learn from the engine's readings of pages
# through the data written first; the data is then written again with them.
LANGGEN = $(BUILD)/tools/langgen/tvk-langgen --tables tools/langgen/tables --out data --expanded $(EXPANDED) \
	  --package g++=$(call PKG_VERSION,g++) --package cmake=$(call PKG_VERSION,cmake) \
	  --package hunspell-tools=$(call PKG_VERSION,hunspell-tools) \
	  $(foreach p,$(WORD_LISTS),--package $(p)=$(call PKG_VERSION,$(p)))
DATA_TOOLS = tvk-langgen tarvisk-glyphgen tvk-netsamples tvk-confsamples tarvisk-pagegen
# A script group's shape set: its templates ($(1): the group's name, $(2):
# its code page), trained on the train-tier fonts that cover the script,
# and its networks, whose samples are classified with the attributes of
# data/$(1).shp.
define SCRIPT_TRAINING
	$(BUILD)/tools/glyphgen/tarvisk-glyphgen --code-page $(2) --seed 4 --max-nodes 60 --min-members 26 \
	  --spread-share 0.15 --leaf-size 0 --out tools/langgen/tables/$(1)-templates.t
	$(LANGGEN)
	mkdir -p $(BUILD)/nettrain/$(1)
	for tier in train dev; do $(BUILD)/tools/nettrain/tvk-netsamples --code-page $(2) --tier $$tier \
	  --shape data/$(1).shp --templates tools/langgen/tables/$(1)-templates.t --size 8,10,12 \
	  --lines 2 --seed 7 --out $(BUILD)/nettrain/$(1)/$$tier.txt || exit 1; done
	/usr/bin/python3 tools/nettrain/train_nets.py all --train $(BUILD)/nettrain/$(1)/train.txt \
	  --dev $(BUILD)/nettrain/$(1)/dev.txt --groups tools/langgen/tables/$(1)-groups.csv \
	  --out $(BUILD)/nettrain/$(1)/nets --section tools/langgen/tables/$(1)-nets.n
endef
# A script group's line-confidence networks ($(1): the group's name, $(2):
# the word list its pages are set from), learnt from the engine's readings
# of pages through the data written so far.
define CONF_TRAINING
	/usr/bin/python3 tools/nettrain/train_conf.py --pagegen $(BUILD)/tools/pagegen/tarvisk-pagegen \
	  --samples $(BUILD)/tools/nettrain/tvk-confsamples --data data --work $(BUILD)/nettrain/conf-$(1) \
	  --group $(1) --words $(2) --out tools/langgen/tables/$(1)-main-nets.n
endef
CONF_WORDS_cyrillic = $(EXPANDED)/ru_RU
CONF_WORDS_greek = $(EXPANDED)/el_GR
CONF_WORDS_latin2 = $(EXPANDED)/cs_CZ
CONF_WORDS_turkish = $(EXPANDED)/tr_TR
# No Baltic language has a language file; the Baltic pages are set from
# hunspell-lv's Latvian forms of at most 12 letters (its longer forms
# overflow a page).
CONF_WORDS_baltic = $(EXPANDED)/lv_LV --max-length 12
CODE_PAGE_cyrillic = 1251
CODE_PAGE_greek = 1253
CODE_PAGE_latin2 = 1250
CODE_PAGE_turkish = 1254
CODE_PAGE_baltic = 1257
data: setup $(BUILD)/CMakeCache.txt
	@bash scripts/setup.sh data
	cmake --build $(BUILD) -j $(JOBS) --target $(DATA_TOOLS)
	bash scripts/expand_hunspell.sh $(EXPANDED) $(HUNSPELL_LISTS)
	$(BUILD)/tools/glyphgen/tarvisk-glyphgen --seed 4 --max-nodes 60 --min-members 26 --spread-share 0.15 --leaf-size 0 --out tools/langgen/tables/latin1-templates.t
	mkdir -p $(BUILD)/nettrain
	for tier in train dev; do $(BUILD)/tools/nettrain/tvk-netsamples --tier $$tier \
	  --templates tools/langgen/tables/latin1-templates.t --size 8,10,12 --lines 2 --seed 7 \
	  --out $(BUILD)/nettrain/$$tier.txt || exit 1; done
	/usr/bin/python3 tools/nettrain/train_nets.py all --train $(BUILD)/nettrain/train.txt \
	  --dev $(BUILD)/nettrain/dev.txt --out $(BUILD)/nettrain/nets --section tools/langgen/tables/latin1-nets.n
	$(call SCRIPT_TRAINING,cyrillic,1251)
	$(call SCRIPT_TRAINING,greek,1253)
	$(call SCRIPT_TRAINING,latin2,1250)
	$(call SCRIPT_TRAINING,turkish,1254)
	$(call SCRIPT_TRAINING,baltic,1257)
	/usr/bin/python3 tools/nettrain/train_conf.py --pagegen $(BUILD)/tools/pagegen/tarvisk-pagegen \
	  --samples $(BUILD)/tools/nettrain/tvk-confsamples --data data --work $(BUILD)/nettrain/conf \
	  --out tools/langgen/tables/latin1-main-nets.n
	$(call CONF_TRAINING,cyrillic,$(CONF_WORDS_cyrillic))
	$(call CONF_TRAINING,greek,$(CONF_WORDS_greek))
	$(call CONF_TRAINING,latin2,$(CONF_WORDS_latin2))
	$(call CONF_TRAINING,turkish,$(CONF_WORDS_turkish))
	$(call CONF_TRAINING,baltic,$(CONF_WORDS_baltic))
	$(LANGGEN)

# Retrain the Cyrillic, the Greek, the Central European, the Turkish or the
# Baltic shape set alone (their part of make data) and rewrite data/.
data-cyrillic data-greek data-latin2 data-turkish data-baltic: setup $(BUILD)/CMakeCache.txt
	@bash scripts/setup.sh data
	cmake --build $(BUILD) -j $(JOBS) --target $(DATA_TOOLS)
	bash scripts/expand_hunspell.sh $(EXPANDED) $(HUNSPELL_LISTS)
	$(call SCRIPT_TRAINING,$(@:data-%=%),$(CODE_PAGE_$(@:data-%=%)))
	$(call CONF_TRAINING,$(@:data-%=%),$(CONF_WORDS_$(@:data-%=%)))
	$(LANGGEN)

# Rebuilds the files of data/ from the committed templates and networks
# only (lexicons, character sets, language settings): seconds, not the
# retraining of make data.
data-lexicons: setup $(BUILD)/CMakeCache.txt
	@bash scripts/setup.sh data
	cmake --build $(BUILD) -j $(JOBS) --target tvk-langgen
	bash scripts/expand_hunspell.sh $(EXPANDED) $(HUNSPELL_LISTS)
	$(LANGGEN)

# Loads data/ through the engine's own loaders and checks it (also part of check).
data-check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L data-check

# Configures again so that the build sees Tesseract's library once installed.
bench: setup
	@bash scripts/setup.sh bench
	cmake -S . -B $(BUILD) $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/bench/tarvisk-bench $(BENCH_ARGS)

# The accuracy report (also written to $(BUILD)/eval/report.md).
eval: build
	@bash scripts/setup.sh eval
	python3 tools/eval/run_eval.py --build $(BUILD) --jobs $(JOBS)
	python3 tools/eval/run_mixed.py --build $(BUILD) --jobs $(JOBS)
	python3 tools/eval/run_fonts.py --build $(BUILD) --jobs $(JOBS)
	python3 tools/eval/run_forms.py --build $(BUILD) --jobs $(JOBS)
	python3 tools/eval/run_formats.py --build $(BUILD) --jobs $(JOBS)
	python3 tools/eval/run_formatted.py --build $(BUILD) --jobs $(JOBS)

# Lays out every C++ source of the tree by .clang-format, in place.
format:
	@bash scripts/setup.sh format
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i --style=file

# Fails when a C++ source of the tree is not laid out by .clang-format.
format-check:
	@bash scripts/setup.sh format
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror --style=file

clean:
	rm -rf $(BUILD) $(BUILD_SAN)
