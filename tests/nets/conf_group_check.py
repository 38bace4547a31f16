#!/usr/bin/python3
"""The line-confidence trainer's script groups: a group's pages are set
only in faces that draw every letter of its script, from the words its
code page holds, and the samples tool reads them with the group's
language, so that its readings come back in the script.

    conf_group_check.py PAGEGEN CONFSAMPLES DATA WORK"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "nettrain"))
import train_conf  # noqa: E402

LATIN_ONLY = "/usr/share/fonts/truetype/gentium/Gentium-R.ttf"       # dev tier, no Cyrillic
CYRILLIC = "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf"  # dev tier, Cyrillic


def main():
    pagegen, samples, data, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    failures = []
    language, codec, letters = train_conf.GROUPS["cyrillic"]
    faces = train_conf.tier_faces("dev", pagegen, work, letters)
    if LATIN_ONLY in faces or (os.path.exists(CYRILLIC) and CYRILLIC not in faces):
        failures.append(f"the Cyrillic faces of the dev tier are wrong: {faces}")
    words_path = os.path.join(work, "words.txt")
    with open(words_path, "w", encoding="utf-8") as f:
        f.write("мир\nДом\nѱалом\nword\nдва слова\nчас\n")
    words = train_conf.word_list(words_path, codec)
    if words != ["мир", "Дом", "word", "час"]:
        failures.append(f"the words of code page 1251 are {words}")
    if faces:
        base = os.path.join(work, "page")
        with open(base + ".para", "w", encoding="utf-8") as f:
            f.write("мир дом час вода\n")
        train_conf.subprocess.run([pagegen, "--dpi", "300", "--page", "4x1", "--margin", "0.25", "--font", faces[0],
                                   "--points", "12", "--wrap", "--text", base + ".para", "--truth", base + ".txt",
                                   "-o", base + ".pbm"], check=True, capture_output=True)
        script = argparse.Namespace(language=language, codec=codec, letters=letters, words=words_path)
        _, right, _, _ = train_conf.dataset(samples, data, work, [base], 300, "group", script)
        if not right.any():
            failures.append("no reading of a Cyrillic page read with Russian matches its truth")
    for f in failures:
        print("FAIL", f)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
