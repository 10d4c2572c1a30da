#!/usr/bin/env python3
"""The narration tool's word times: how the voices' words are matched to a caption's words, and the
check that refuses to write word times that fall outside the file, overlap, or point outside the
caption. No voice is needed: the voices' words are given.

    narrate_words_test.py --tool tools/narrate.py
"""
import argparse
import importlib.util
import sys


def load(tool):
    found = importlib.util.spec_from_file_location("narrate", tool)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    narrate = load(parser.parse_args().tool)
    failures = []

    def refused(what, call):
        try:
            call()
        except narrate.NarrationError:
            return
        failures.append("not refused: " + what)

    text = ' "Hello," she said.\nThe end'
    good = [[0.1, 0.5, 1, 8], [0.5, 0.8, 10, 12], [0.9, 1.2, 14, 18], [1.5, 1.7, 20, 22], [1.7, 2.0, 24, 26]]
    try:
        narrate.check_words(text, good, 2.5)
    except narrate.NarrationError as e:
        failures.append("good word times refused: %s" % e)
    bad = {
        "past the file's end": [w if i < 4 else [1.7, 2.6, 24, 26] for i, w in enumerate(good)],
        "before the file's start": [[-0.1, 0.5, 1, 8]] + good[1:],
        "empty word": [[0.1, 0.1, 1, 8]] + good[1:],
        "overlapping": [good[0], [0.4, 0.8, 10, 12]] + good[2:],
        "a word left out": good[:2] + good[3:],
        "outside the caption": good[:4] + [[1.7, 2.0, 24, 40]],
        "off by a character": [[0.1, 0.5, 0, 8]] + good[1:],
    }
    for what, words in bad.items():
        refused(what, lambda words=words: narrate.check_words(text, words, 2.5))

    # English: the voice's words, normalised, make up each caption word; a spoken form may say one
    # written word as several.
    line = '"Cock-a-doodle-doo!" crowed the rooster.'
    said = [("cock", 0.1, 0.2), ("a", 0.2, 0.3), ("doodle", 0.3, 0.5), ("doo", 0.5, 0.7),
            ("crowed", 0.8, 1.0), ("the", 1.0, 1.1), ("rooster", 1.1, 1.5)]
    got = narrate.align_english("en", line, said)
    if got != [(0, 20, 0.1, 0.7), (21, 6, 0.8, 1.0), (28, 3, 1.0, 1.1), (32, 8, 1.1, 1.5)]:
        failures.append("English alignment: %s" % got)
    got = narrate.align_english("en", "I'll buy it.", [("i'll", 0.0, 0.2), ("buy", 0.2, 0.4), ("it", 0.4, 0.5)])
    if [w[:2] for w in got] != [(0, 4), (5, 3), (9, 3)]:
        failures.append("English alignment of I'll: %s" % got)
    refused("a voice that says another word", lambda: narrate.align_english(
        "en", "I'll buy it.", [("i'll", 0.0, 0.2), ("by", 0.2, 0.4), ("it", 0.4, 0.5)]))
    refused("a voice that says more words", lambda: narrate.align_english(
        "en", "buy it", [("buy", 0.0, 0.2), ("it", 0.2, 0.4), ("now", 0.4, 0.5)]))

    # Spanish: espeak-ng's word events (index in the line, length, start, end) inside each word.
    line = "—¡No, no me caso!"
    events = [(2, 2, 0.2, 0.5), (6, 2, 0.8, 1.0), (9, 2, 1.0, 1.2), (12, 4, 1.2, 1.6)]
    got = narrate.align_spanish(line, events)
    if got != [(0, 5, 0.2, 0.5), (6, 2, 0.8, 1.0), (9, 2, 1.0, 1.2), (12, 5, 1.2, 1.6)]:
        failures.append("Spanish alignment: %s" % got)
    refused("a Spanish word without an event", lambda: narrate.align_spanish(line, events[:3]))

    for f in failures:
        print("FAIL", f)
    print("word time checks: %d problems" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
