"""The eval's PLYX font check: a rendered page's font records read back into
its character records, and a text or dump spoiled in each of the ways the
check looks for is caught."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

from eval_support import PAGEGEN, SKIP, TARVISK
import plyx_fonts

TEXT = "A page of plain words in one face,\nread back with the fonts it was written in.\n"


class PlyxFonts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        d = cls.work.name
        with open(os.path.join(d, "page.txt"), "w") as f:
            f.write(TEXT)
        subprocess.run([PAGEGEN, "--text", os.path.join(d, "page.txt"), "--points", "12", "-o",
                        os.path.join(d, "page.pbm")], check=True, capture_output=True)
        cls.page = os.path.join(d, "page.pbm")
        subprocess.run([TARVISK, "--quiet", "--format", "plyx", "-o", os.path.join(d, "page.plyx"), "--lcs",
                        os.path.join(d, "page.lcs"), cls.page], check=True, capture_output=True)
        cls.plyx = open(os.path.join(d, "page.plyx"), "rb").read()
        cls.lcs = open(os.path.join(d, "page.lcs"), "rb").read()

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_a_rendered_page_reads_back(self):
        self.assertIsNone(plyx_fonts.check_page(TARVISK, self.page, 300))
        self.assertIn(b"[c;", self.plyx)

    def test_spoiled_texts_and_dumps_are_caught(self):
        font = re.search(rb"\[f;([1-9]\d*);", self.plyx)
        self.assertIsNotNone(font, "the page names a font of its own")
        index = font.group(1)
        size_at = 8 + 30  # the first record's point size
        cases = {
            "a font named before its definition": (re.sub(rb"\[c;" + index + rb"\]", b"[c;999]", self.plyx, 1),
                                                  self.lcs),
            "a font without a family": (re.sub(rb"(\[f;" + index + rb';"[^"]*";.;).', rb"\1x", self.plyx, 1),
                                        self.lcs),
            "a record with another size": (self.plyx,
                                           self.lcs[:size_at] + bytes([self.lcs[size_at] ^ 1]) + self.lcs[size_at + 1:]),
            "a dump that is cut": (self.plyx, self.lcs[:20]),
        }
        for what, (plyx, lcs) in cases.items():
            with self.subTest(what):
                self.assertIsNotNone(plyx_fonts.page_problem(plyx, lcs))
        self.assertIn("1 of 2 pages", plyx_fonts.report_line({"a": None, "b": "font 3: bad style"}))


if __name__ == "__main__":
    if not (os.access(PAGEGEN, os.X_OK) and os.access(TARVISK, os.X_OK)):
        print("plyx_fonts_test: the build's programs are missing", file=sys.stderr)
        sys.exit(SKIP)
    unittest.main()
