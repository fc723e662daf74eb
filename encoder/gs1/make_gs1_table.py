#!/usr/bin/python3
"""Writes the encoder's GS1 Application Identifier table and code lists.

    make_gs1_table.py DICTIONARY ISO3166_JSON ISO4217_JSON PACKAGETYPE MEDIATYPE TABLE_INC CODES_INC

DICTIONARY is the GS1 Barcode Syntax Dictionary (gs1-syntax-dictionary.txt),
the JSON files are those of Debian's iso-codes package, PACKAGETYPE and
MEDIATYPE GS1's code lists of package types (AI 7041) and AIDC media types
(AI 7241), one code a line. TABLE_INC receives one Gs1AiInfo initialiser per
dictionary entry (see tavimo/gs1.h), CODES_INC the sorted ISO 3166-1 numeric
and alpha-2 and ISO 4217 numeric codes and the two GS1 code lists.

A content check ("linter") named in the dictionary becomes the enumerator of
its name with a capital first letter (csum: Gs1Linter::Csum), so a check the
encoder does not implement stops the build at that name.
"""

import json
import re
import sys

MAX_COMPONENTS = 5
MAX_LINTERS = 4

COMPONENT = re.compile(r"^(\[)?([NXYZ])(?:(\d+)|(\d*)\.\.(\d+))(\])?((?:,[a-z0-9]+)*)$")


class DictionaryError(Exception):
    pass


def parse_component(text):
    """(charset, min, max, optional, [linters]) of "N14,csum", "[N3],iso3166"."""
    m = COMPONENT.match(text)
    if not m:
        raise DictionaryError('unreadable component "%s"' % text)
    opening, charset, fixed, low, high, closing, linters = m.groups()
    if bool(opening) != bool(closing):
        raise DictionaryError('unbalanced brackets in "%s"' % text)
    if fixed:
        low = high = int(fixed)
    else:
        low, high = int(low) if low else 1, int(high)
    if not 1 <= low <= high <= 99:
        raise DictionaryError('bad length in "%s"' % text)
    names = [n for n in linters.split(",") if n]
    return charset, low, high, bool(opening), names


def parse_line(line):
    """One entry: (first AI, last AI, flags, components, req list, ex list, title, format)."""
    body, _, title = line.partition("#")
    title = title.strip()
    words = body.split()
    ais = words.pop(0)
    first, _, last = ais.partition("-")
    last = last or first
    if not (first.isdigit() and last.isdigit() and len(first) == len(last) and 2 <= len(first) <= 4
            and int(first) <= int(last)):
        raise DictionaryError('bad AI "%s"' % ais)
    flags = ""
    if words and not words[0][0] in "NXYZ[":
        flags = words.pop(0)
    components = []
    parts = []
    attributes = []
    for word in words:
        if not attributes and word[0] in "NXYZ[":
            components.append(parse_component(word))
            parts.append(word)
        else:
            attributes.append(word)
    if not 1 <= len(components) <= MAX_COMPONENTS:
        raise DictionaryError("AI %s: %d components" % (ais, len(components)))
    seen_optional = False
    for k, (_, low, high, optional, linters) in enumerate(components):
        if low != high and k + 1 != len(components):
            raise DictionaryError("AI %s: a variable component before the last" % ais)
        if seen_optional and not optional:
            raise DictionaryError("AI %s: a mandatory component after an optional one" % ais)
        seen_optional = seen_optional or optional
        if len(linters) > MAX_LINTERS:
            raise DictionaryError("AI %s: more than %d checks on a component" % (ais, MAX_LINTERS))
    req = [a[4:] for a in attributes if a.startswith("req=")]
    ex = [a[3:] for a in attributes if a.startswith("ex=")]
    return first, last, flags, components, req, ex, title, " ".join(parts)


def read_dictionary(path):
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            try:
                entries.append(parse_line(line))
            except DictionaryError as e:
                raise SystemExit("%s:%d: %s" % (path, number, e))
    return entries


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def linter_enum(name):
    return "Gs1Linter::" + name[0].upper() + name[1:]


def table_row(entry):
    first, last, flags, components, req, ex, title, written = entry
    ai = first if first == last else first + "-" + last
    parts = []
    for charset, low, high, optional, linters in components:
        names = [linter_enum(n) for n in linters]
        names += ["Gs1Linter::None"] * (MAX_LINTERS - len(names))
        parts.append("Gs1Component{Gs1Charset::%s, %d, %d, %s, {%s}}" %
                     (charset, low, high, "true" if optional else "false", ", ".join(names)))
    while len(parts) < MAX_COMPONENTS:
        parts.append("Gs1Component{}")
    return "{%s, %s, %s, %s, %s, %s, %d, {%s}}," % (
        c_string(ai), c_string(title), c_string(written), "false" if "*" in flags else "true",
        c_string(" ".join(req)), c_string(" ".join(ex)), len(components), ", ".join(parts))


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) != 8:
        raise SystemExit(__doc__)
    dictionary, iso3166, iso4217, packagetype, mediatype, table_inc, codes_inc = argv[1:]
    entries = read_dictionary(dictionary)
    entries.sort(key=lambda e: e[0])
    head = ("// Generated by encoder/gs1/make_gs1_table.py from %s; do not edit.\n"
            "// clang-format off\n")
    rows = [table_row(e) for e in entries]
    write_if_changed(table_inc, head % "the GS1 Barcode Syntax Dictionary" + "\n".join(rows) + "\n")

    with open(iso3166, encoding="utf-8") as f:
        countries = json.load(f)["3166-1"]
    with open(iso4217, encoding="utf-8") as f:
        currencies = json.load(f)["4217"]
    numeric = sorted({int(c["numeric"]) for c in countries if "numeric" in c})
    alpha2 = sorted({c["alpha_2"] for c in countries if "alpha_2" in c})
    money = sorted({int(c["numeric"]) for c in currencies if "numeric" in c})
    if len(numeric) < 200 or len(alpha2) < 200 or len(money) < 100:
        raise SystemExit("make_gs1_table.py: the iso-codes lists look incomplete")

    def numbers(name, values):
        return "constexpr std::uint16_t %s[] = {\n%s};\n" % (
            name, "".join("    %d,\n" % v for v in values))

    codes = (head % "Debian's iso-codes (ISO 3166-1, ISO 4217)") + \
        "// ISO 3166-1 numeric country codes.\n" + numbers("kIso3166Numeric", numeric) + \
        "// ISO 3166-1 alpha-2 country codes.\nconstexpr char kIso3166Alpha2[][3] = {\n" + \
        "".join('    "%s",\n' % a for a in alpha2) + "};\n" + \
        "// ISO 4217 numeric currency codes.\n" + numbers("kIso4217Numeric", money)

    package_types = read_code_list(packagetype, r"[0-9A-Z]{1,3}", 300)
    media_types = read_code_list(mediatype, r"[0-9]{2}", 10)
    codes += "// GS1 PackageTypeCode list (AI 7041), from GS1's Barcode Syntax Engine.\n" + \
        "constexpr char kGs1PackageTypes[][4] = {\n" + \
        "".join('    "%s",\n' % c for c in package_types) + "};\n" + \
        "// GS1 AIDC media types (AI 7241), from GS1's Barcode Syntax Engine.\n" + \
        numbers("kGs1MediaTypes", sorted(int(c) for c in media_types))
    write_if_changed(codes_inc, codes)


def read_code_list(path, pattern, least):
    """The codes of a list file, one a line, sorted; each must match pattern."""
    codes = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            code = line.strip()
            if not code:
                continue
            if not re.fullmatch(pattern, code):
                raise SystemExit('%s:%d: "%s" is no code of this list' % (path, number, code))
            codes.append(code)
    if len(codes) < least or len(set(codes)) != len(codes):
        raise SystemExit("%s: the list looks incomplete or repeats a code" % path)
    return sorted(codes)


if __name__ == "__main__":
    main(sys.argv)
