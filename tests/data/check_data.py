#!/usr/bin/env python3
"""Checks the documentation data: the tips file, the help pages, the manual.

Usage:
  check_data.py tips FILE
  check_data.py help HELP_DIR PAGE...      (PAGE: the pages in reading order)
  check_data.py manual PDF HEADING...
Exits 1 with one line per problem when a check fails.
"""
import configparser
import html.parser
import os
import re
import subprocess
import sys
import urllib.parse

MIN_TIPS = 18
MAX_TIP_LENGTH = 2047
ALLOWED_WEB_HOSTS = re.compile(r"^([a-z0-9-]+\.)*quenlar\.example$")


def check_tips(path):
    problems = []
    ini = configparser.ConfigParser(interpolation=None, strict=True)
    ini.optionxform = str
    with open(path, encoding="utf-8") as f:
        ini.read_file(f)
    if ini.sections() != ["TipoftheDay", "Tips"]:
        return ["sections are %s, expected TipoftheDay and Tips" % ini.sections()]
    tips = ini["Tips"]
    keys = list(tips.keys())
    expected_keys = [str(i) for i in range(len(keys))]
    if keys != expected_keys:
        problems.append("tip keys are %s, expected 0 to %d in order" % (keys, len(keys) - 1))
    if len(keys) < MIN_TIPS:
        problems.append("%d tips, expected at least %d" % (len(keys), MIN_TIPS))
    day = dict(ini["TipoftheDay"])
    expected_day = {"Position": "0", "Maximum": str(len(keys) - 1), "Enabled": "1"}
    if day != expected_day:
        problems.append("TipoftheDay is %s, expected %s" % (day, expected_day))
    for key in keys:
        text = tips[key]
        if not text or text == "XXXX":
            problems.append("tip %s is empty or the missing-tip marker" % key)
        elif len(text) > MAX_TIP_LENGTH:
            problems.append("tip %s has %d characters, at most %d fit" % (key, len(text), MAX_TIP_LENGTH))
        elif text != text.strip() or (text[0] in "'\"" and text[-1] == text[0]):
            # The reader drops surrounding blanks and one pair of enclosing quotes.
            problems.append("tip %s would not read back as written" % key)
        if not text.isascii():
            problems.append("tip %s holds characters outside ASCII" % key)
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.strip() and not re.match(r"^(\[\w+\]|\w+=.*)$", line.rstrip("\n")):
                problems.append("line %d is neither a section nor a key: %r" % (number, line))
    return problems


class Page(html.parser.HTMLParser):
    """What the checks need to know about one page."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []  # (tag, attribute, value)
        self.ids = set()
        self.rel = {}
        self.h1 = []
        self.title = ""
        self.tags = set()
        self.styles = 0
        self._in = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.tags.add(tag)
        if "id" in a:
            self.ids.add(a["id"])
        if "style" in a or any(k.startswith("on") for k in a):
            self.styles += 1
        for attr in ("href", "src"):
            if attr in a:
                self.links.append((tag, attr, a[attr]))
        if tag == "a" and "rel" in a:
            self.rel[a["rel"]] = a["href"]
        if tag in ("h1", "title"):
            self._in = tag
            if tag == "h1":
                self.h1.append("")

    def handle_endtag(self, tag):
        if tag == self._in:
            self._in = None

    def handle_data(self, data):
        if self._in == "h1":
            self.h1[-1] += data
        elif self._in == "title":
            self.title += data


def parse(path):
    page = Page()
    with open(path, encoding="utf-8") as f:
        text = f.read()
    page.feed(text)
    page.text = text
    return page


def check_help(help_dir, order):
    problems = []
    files = sorted(
        os.path.relpath(os.path.join(root, name), help_dir)
        for root, _, names in os.walk(help_dir)
        for name in names
        if name.endswith(".htm")
    )
    index = "tavimo.htm"
    controls = os.path.join("tavimohlp", "tavimo.htm")
    expected = sorted([index, controls] + order)
    if files != expected:
        problems.append("help pages on disk %s differ from the reading order plus index and controls page" % files)
    pages = {name: parse(os.path.join(help_dir, name)) for name in files}

    for name, page in pages.items():
        if not page.text.startswith("<!DOCTYPE html>\n<html lang=\"en\">"):
            problems.append("%s: not an HTML5 page with lang" % name)
        if '<meta charset="utf-8">' not in page.text:
            problems.append("%s: no utf-8 charset" % name)
        for tag in ("script", "iframe", "object", "embed", "img", "style"):
            if tag in page.tags:
                problems.append("%s: has <%s>" % (name, tag))
        if page.styles:
            problems.append("%s: has style or event attributes" % name)
        if len(page.h1) != 1 or not page.title.startswith(page.h1[0].strip()):
            problems.append("%s: needs one <h1> that begins its <title>" % name)
        stylesheets = [v for t, a, v in page.links if t == "link"]
        want_css = os.path.relpath("tavimo.css", os.path.dirname(name) or ".")
        if stylesheets != [want_css]:
            problems.append("%s: stylesheets %s, expected [%s]" % (name, stylesheets, want_css))
        for tag, attr, value in page.links:
            url = urllib.parse.urlsplit(value)
            if url.scheme:
                if url.scheme != "https" or not ALLOWED_WEB_HOSTS.match(url.hostname or ""):
                    problems.append("%s: external address %s" % (name, value))
                elif tag != "a":
                    problems.append("%s: loads an external resource %s" % (name, value))
                continue
            target = name
            if url.path:
                target = os.path.normpath(os.path.join(os.path.dirname(name), url.path))
            if not os.path.isfile(os.path.join(help_dir, target)):
                problems.append("%s: link %s leads to no file" % (name, value))
            elif url.fragment and target in pages and url.fragment not in pages[target].ids:
                problems.append("%s: link %s leads to no anchor" % (name, value))

    # Reading order: Previous / Next links walk the pages in the given order.
    chain = [index] + order
    for i, name in enumerate(chain):
        if name not in pages:
            continue
        want = {}
        if i > 0:
            want["prev"] = chain[i - 1]
        if i + 1 < len(chain):
            want["next"] = chain[i + 1]
        if pages[name].rel != want:
            problems.append("%s: previous/next are %s, expected %s" % (name, pages[name].rel, want))

    # Every page is listed on the contents page.
    listed = {v for t, a, v in pages[index].links if t == "a"} if index in pages else set()
    for name in order + [controls.replace(os.sep, "/")]:
        if name not in listed:
            problems.append("tavimo.htm: does not list %s" % name)
    return problems


def check_manual(pdf, headings):
    problems = []
    with open(pdf, "rb") as f:
        if f.read(5) != b"%PDF-":
            return ["%s does not start with %%PDF-" % pdf]
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True,
                          capture_output=True, text=True).stdout
    lines = {line.strip() for line in text.splitlines()}
    for heading in headings:
        if heading not in lines:
            problems.append("%s: no line reads %r" % (pdf, heading))
    return problems


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    command, target, rest = argv[1], argv[2], argv[3:]
    checks = {
        "tips": lambda: check_tips(target),
        "help": lambda: check_help(target, rest),
        "manual": lambda: check_manual(target, rest),
    }
    if command not in checks:
        print(__doc__, file=sys.stderr)
        return 2
    problems = checks[command]()
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
