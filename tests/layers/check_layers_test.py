#!/usr/bin/env python3
"""The layer check against small trees: each case is one include in a file of
a three-layer tree, with whether the check must reject it and why."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.environ.get("TVK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "../..")),
                      "scripts", "check_layers.py")

# ground (layer 1), raster (2), the subsystem recog/ (3) and the top (4).
MANIFEST = """# folder layer public-headers
include/tvk 1 *
core 1 memory.h
raster 2 *
records 2 *
recog 3 recog_services.h
lang 3 lang_services.h
core/steps 4 *
"""
HEADERS = ["include/tvk/types.h", "core/memory.h", "core/page_map.h", "raster/morph.h",
           "recog/recog_services.h", "recog/words.h", "lang/lang_services.h", "lang/charset.h",
           "core/steps/engine_steps.h", "tools/image/pbm.h", "records/word_pipe_bits.h"]

# (name, including file, include, rejected, words the report must hold)
CASES = [
    ("ground_includes_shared_types", "core/memory.cpp", "tvk/types.h", False, []),
    ("own_private_header", "core/memory.cpp", "core/page_map.h", False, []),
    ("raster_on_the_ground", "raster/morph.cpp", "core/memory.h", False, []),
    ("subsystem_to_subsystem_services", "recog/words.cpp", "lang/lang_services.h", False, []),
    ("top_on_a_subsystem", "core/steps/engine_steps.cpp", "recog/recog_services.h", False, []),
    ("same_folder_without_path", "recog/words.cpp", "words.h", False, []),
    ("ground_includes_raster", "core/memory.cpp", "raster/morph.h", True, ["upward", "layer 1"]),
    ("ground_includes_the_top", "core/memory.cpp", "core/steps/engine_steps.h", True, ["upward"]),
    ("raster_includes_a_subsystem", "raster/morph.cpp", "recog/recog_services.h", True, ["upward"]),
    ("subsystem_includes_the_top", "lang/charset.cpp", "core/steps/engine_steps.h", True, ["upward"]),
    ("private_header_of_a_peer", "recog/words.cpp", "lang/charset.h", True, ["private to lang/"]),
    ("private_header_of_the_ground", "raster/morph.cpp", "core/page_map.h", True, ["private to core/"]),
    ("tool_header_from_the_engine", "recog/words.cpp", "tools/image/pbm.h", True, ["outside"]),
    ("escape_with_dot_dot", "recog/words.cpp", "../lang/charset.h", True, [".."]),
]


def make_tree(root, source, include):
    with open(os.path.join(root, "manifest.txt"), "w") as f:
        f.write(MANIFEST)
    for path in HEADERS + [source]:
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "a") as f:
            f.write("#pragma once\n" if path.endswith(".h") else "")
    with open(os.path.join(root, source), "a") as f:
        f.write(f'#include <vector>\n\n#include "{include}"\n')


# The bit-word header of the declaration cases, and (name, file, text,
# rejected, words the report must hold).
PIPE_BITS = "#pragma once\nenum WordPipeBits : unsigned { kPipeLexFound = 0x80, kPipeFinal = 0x1000 };\n"
DECLARATION_CASES = [
    ("owner_name_declared_again", "recog/words.cpp", "constexpr unsigned kPipeLexFound = 0x80;\n", True,
     ["declares kPipeLexFound", "records/word_pipe_bits.h"]),
    ("owner_name_in_a_local_enum", "lang/charset.cpp", "enum { kPipeFinal = 0x1000 };\n", True,
     ["declares kPipeFinal"]),
    ("bit_copied_under_another_name", "recog/words.cpp", "constexpr unsigned kPipeReRef = 0x80;\n", True,
     ["kPipeReRef by number"]),
    ("function_local_copy", "recog/words.cpp", "int f() {\n  constexpr int kPipeWide = 0x4000;\n  return kPipeWide;\n}\n",
     True, ["kPipeWide by number"]),
    ("mask_built_from_names", "recog/words.cpp",
     "constexpr unsigned kPipeLeader = kPipeFinal | kPipeLexFound;\n", False, []),
    ("scoped_enum_member", "recog/words.cpp", "enum class Step { kPipeFinal, kOther };\n", False, []),
    ("name_in_a_comment", "recog/words.cpp", "// constexpr unsigned kPipeFinal = 0x1000;\n", False, []),
]


# The bit words and id sets whose members only their headers declare by
# number: each prefix with its header, as the check knows them.
BIT_WORD_HEADERS = [("kChunk", "records/chunk_flag_bits.h"), ("kClass", "records/char_classes.h"),
                    ("kShape", "records/char_shape_bits.h"), ("kPos", "records/char_position_bits.h"),
                    ("kExtra", "records/char_extra_bits.h"), ("kComponent", "records/char_component_bits.h"),
                    ("kGuessKind", "records/reading_kind_bits.h"), ("kSource", "records/reading_source_bits.h"),
                    ("kSd", "records/lex_set_bits.h"), ("kLr", "records/lex_flag_bits.h"),
                    ("kFrag", "records/frag_status_bits.h")]
# The engine's setting, init parameter, state variable, StateWord bit,
# region property and region flag ids, owned by the ground's headers.
ENGINE_ID_HEADERS = [("kSetting", "core/prop_tables.h"), ("kInit", "core/prop_tables.h"),
                     ("kState", "core/state_vars.h"), ("kSt", "core/state_vars.h"), ("kRp", "core/regions.h"),
                     ("kRf", "core/regions.h")]

# The ground's id headers of the call cases, and (name, file, text, the
# report's words or None when the text is accepted).
ID_HEADERS = {"core/prop_tables.h": "enum SettingId : int { kSettingConfidences = 28 };\n",
              "core/state_vars.h": "enum StateVarId : int { kStatePagePart = 8 };\n",
              "core/regions.h": "enum RegionPropId : int { kRpOrder = 3 };\n"
                                "enum RegionFlagBits : int { kRfWordsRead = 0x4000 };\n"}
ID_CALL_CASES = [
    ("setting_by_number", "recog/words.cpp", "int f() { return SettingGet(28); }\n",
     "recog/words.cpp:1: passes 28 to SettingGet; name the id from core/prop_tables.h"),
    ("setting_under_a_local_name", "doc/model.cpp",
     "constexpr int kConfidences = 28;\nint f() { return SettingGet(kConfidences); }\n",
     "doc/model.cpp:2: passes kConfidences to SettingGet"),
    ("state_under_a_local_name", "recog/words.cpp", "int f() { return StateVarGet(kPagePart); }\n",
     "passes kPagePart to StateVarGet; name the id from core/state_vars.h"),
    ("property_by_number", "recog/words.cpp", "int f(int r) { return RegionPropGet(r, 3); }\n",
     "passes 3 to RegionPropGet; name the id from core/regions.h"),
    ("region_flag_cleared_under_a_local_name", "recog/words.cpp", "void f(int r) { RegionFlagsSet(r, -kZoneDone); }\n",
     "passes kZoneDone to RegionFlagsSet"),
    ("owned_names_and_variables", "recog/words.cpp",
     "int f(int r, int id) {\n  return SettingGet(kSettingConfidences) + StateVarGet(id) + RegionPropGet(r, kRpOrder) +\n"
     "         RegionFlagsTest(r, kRfWordsRead);\n}\n", None),
    ("number_in_a_comment", "recog/words.cpp", "// SettingGet(28) is the confidences\n", None),
    ("the_owners_own_folder", "core/memory.cpp", "int f() { return SettingGet(28); }\n", None),
]


def run_check(root):
    return subprocess.run([sys.executable, SCRIPT, "--root", root, "--manifest",
                           os.path.join(root, "manifest.txt")], capture_output=True, text=True)


class LayerCheckTest(unittest.TestCase):
    def test_cases(self):
        for name, source, include, rejected, words in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                make_tree(root, source, include)
                r = run_check(root)
                self.assertEqual(r.returncode, 1 if rejected else 0, r.stderr)
                if rejected:
                    self.assertIn(f"{source}:3:", r.stderr)
                for w in words:
                    self.assertIn(w, r.stderr)

    def test_every_offending_include_is_reported(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, "core/memory.cpp", "raster/morph.h")
            with open(os.path.join(root, "raster/morph.cpp"), "w") as f:
                f.write('#include "core/page_map.h"\n#include "recog/words.h"\n')
            r = run_check(root)
            self.assertEqual(r.returncode, 1)
            self.assertIn("core/memory.cpp:3:", r.stderr)
            self.assertIn("raster/morph.cpp:1:", r.stderr)
            self.assertIn("raster/morph.cpp:2:", r.stderr)

    def test_folder_cycle(self):
        """Peers of one layer that include each other, directly or through a
        third folder, are a cycle; one way is fine."""
        for name, includes, rejected in [
                ("two_folders", [("lang/charset.cpp", "recog/recog_services.h"),
                                 ("recog/words.cpp", "lang/lang_services.h")], True),
                ("through_a_third", [("lang/charset.cpp", "recog/recog_services.h"),
                                     ("recog/words.cpp", "doc/doc_services.h"),
                                     ("doc/model.cpp", "lang/lang_services.h")], True),
                ("one_way", [("recog/words.cpp", "lang/lang_services.h"),
                             ("doc/model.cpp", "lang/lang_services.h")], False)]:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                make_tree(root, "core/memory.cpp", "core/memory.h")
                with open(os.path.join(root, "manifest.txt"), "a") as f:
                    f.write("doc 3 doc_services.h\n")
                os.makedirs(os.path.join(root, "doc"))
                with open(os.path.join(root, "doc/doc_services.h"), "w") as f:
                    f.write("#pragma once\n")
                for source, include in includes:
                    with open(os.path.join(root, source), "a") as f:
                        f.write(f'#include "{include}"\n')
                r = run_check(root)
                self.assertEqual(r.returncode, 1 if rejected else 0, r.stderr)
                if rejected:
                    folders = sorted({s.split("/")[0] for s, _ in includes})
                    self.assertIn("folder cycle between " + ", ".join(f + "/" for f in folders), r.stderr)
                    for source, _ in includes:
                        self.assertIn(f"{source}:1 includes", r.stderr)

    def test_declaration_cases(self):
        for name, source, text, rejected, words in DECLARATION_CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                make_tree(root, "core/memory.cpp", "core/memory.h")
                with open(os.path.join(root, "records/word_pipe_bits.h"), "w") as f:
                    f.write(PIPE_BITS)
                with open(os.path.join(root, source), "a") as f:
                    f.write(text)
                r = run_check(root)
                self.assertEqual(r.returncode, 1 if rejected else 0, r.stderr)
                self.assertNotIn("records/word_pipe_bits.h: declares", r.stderr)
                for w in words:
                    self.assertIn(w, r.stderr)

    def test_bit_words_by_number(self):
        """A copy of a bit or an id under another name is refused for every
        bit word and id set, naming its header; a longer word that only
        starts with the prefix, a mask built from the names and the header's
        own bits are not."""
        for prefix, header in BIT_WORD_HEADERS + ENGINE_ID_HEADERS:
            with self.subTest(prefix), tempfile.TemporaryDirectory() as root:
                make_tree(root, "core/memory.cpp", "core/memory.h")
                with open(os.path.join(root, header), "w") as f:
                    f.write(f"#pragma once\nenum Bits : unsigned {{ {prefix}One = 0x1, {prefix}Two = 0x2 }};\n")
                with open(os.path.join(root, "recog/words.cpp"), "a") as f:
                    f.write(f"constexpr unsigned {prefix}Copy = 0x2;\n"
                            f"constexpr unsigned {prefix}Both = {prefix}One | {prefix}Two;\n"
                            f"constexpr int {prefix}ments = 3;\n")
                r = run_check(root)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(f"recog/words.cpp: declares {prefix}Copy by number; name it from {header}",
                              r.stderr)
                self.assertNotIn(f"{prefix}Both", r.stderr)
                self.assertNotIn(f"{prefix}ments", r.stderr)
                self.assertNotIn(f"{header}: declares", r.stderr)

    def test_owned_ids_in_calls(self):
        """A folder above the ground passes setting, state, region property
        and region flag ids by the owner's names: a number or a local name is
        refused; the owner's names, variables and the ground itself are not."""
        for name, source, text, words in ID_CALL_CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                make_tree(root, "core/memory.cpp", "core/memory.h")
                with open(os.path.join(root, "manifest.txt"), "a") as f:
                    f.write("doc 3 doc_services.h\n")
                for header, declarations in ID_HEADERS.items():
                    with open(os.path.join(root, header), "w") as f:
                        f.write("#pragma once\n" + declarations)
                os.makedirs(os.path.join(root, "doc"), exist_ok=True)
                with open(os.path.join(root, source), "w") as f:
                    f.write(text)
                r = run_check(root)
                self.assertEqual(r.returncode, 0 if words is None else 1, r.stderr)
                if words:
                    self.assertIn(words, r.stderr)

    def test_malformed_manifest_is_an_error(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, "core/memory.cpp", "core/memory.h")
            with open(os.path.join(root, "manifest.txt"), "w") as f:
                f.write("core one memory.h\n")
            r = run_check(root)
            self.assertEqual(r.returncode, 1)
            self.assertIn("manifest.txt:1", r.stderr)


if __name__ == "__main__":
    unittest.main()
