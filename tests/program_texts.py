"""The program's console texts for the Python tests, read from game/program_texts.h, where they
are kept as the game has them: the tests compare the screens with the program's own texts."""

import codecs
import os
import re

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game", "program_texts.h")
_STRING = r'"((?:[^"\\]|\\.)*)"'


def _strings(name):
    """The C string literals that `name` is defined with, decoded from code page 437."""
    with open(HEADER, encoding="ascii") as header:
        text = header.read()
    found = re.search(r"\b%s\[\]\s*=\s*(\{.*?\}|%s)\s*;" % (name, _STRING), text, re.S)
    if found is None:
        raise LookupError(f"{HEADER} defines no {name}")
    return [codecs.escape_decode(literal.encode("ascii"))[0].decode("cp437")
            for literal in re.findall(_STRING, found.group(1))]


PROMPT_LINE = _strings("kPromptLine")[0]  # with the blank it ends in
MISSION_TEXT = _strings("kMissionText")
