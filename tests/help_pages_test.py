#!/usr/bin/env python3
"""Checks the help pages as they lie in a bundle's Resources folder.

Usage: help_pages_test.py RESOURCES_DIR

Every page from Index.html on (every .html file below the folder that the
pages link to, and every .html file of the help folder) must be UTF-8,
declare UTF-8, parse with balanced tags, carry no script, and every relative
href/src/srcset and CSS url() must name an existing file inside RESOURCES_DIR,
with its #fragment an id of the target page. Before the real pages are
checked, a table of broken fixtures proves that each kind of fault is found.
"""

import html.parser
import os
import re
import sys
import tempfile
import urllib.parse
import xml.etree.ElementTree as ET

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link",
        "meta", "source", "track", "wbr"}
URL_ATTRS = {"href", "src"}
HELP_FOLDER = "help"


class Page(html.parser.HTMLParser):
    """One parsed page: its links, ids, charset and structural faults."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.faults = []
        self.links = []          # (attribute, value)
        self.ids = set()
        self.charset = None
        self.doctype = False
        self.title = False
        self._in_title = False

    def _where(self):
        return "line %d" % self.getpos()[0]

    def handle_decl(self, decl):
        if decl.lower() == "doctype html":
            self.doctype = True

    def handle_starttag(self, tag, attrs):
        self._element(tag, attrs)
        if tag not in VOID:
            self.stack.append((tag, self._where()))
        if tag == "title":
            self._in_title = True

    def handle_startendtag(self, tag, attrs):
        self._element(tag, attrs)
        if tag not in VOID:
            self.faults.append("<%s/> is not a void element (%s)" % (tag, self._where()))

    def handle_endtag(self, tag):
        if tag in VOID:
            self.faults.append("end tag </%s> of a void element (%s)" % (tag, self._where()))
            return
        if not self.stack:
            self.faults.append("stray </%s> (%s)" % (tag, self._where()))
            return
        open_tag, opened = self.stack.pop()
        if open_tag != tag:
            self.faults.append("</%s> closes <%s> opened at %s (%s)"
                               % (tag, open_tag, opened, self._where()))
        if tag == "title":
            self._in_title = False

    def handle_data(self, data):
        if self._in_title and data.strip():
            self.title = True

    def _element(self, tag, attrs):
        if tag == "script":
            self.faults.append("<script> (%s)" % self._where())
        for name, value in attrs:
            value = value or ""
            if name.startswith("on"):
                self.faults.append("event attribute %s (%s)" % (name, self._where()))
            if name == "id":
                if value in self.ids:
                    self.faults.append("duplicate id %r (%s)" % (value, self._where()))
                self.ids.add(value)
            if name in URL_ATTRS:
                self.links.append((name, value))
            if name == "srcset":
                for candidate in value.split(","):
                    if candidate.strip():
                        self.links.append((name, candidate.split()[0]))
            if name == "style":
                for url in css_urls(value):
                    self.links.append(("style", url))
        if tag == "meta":
            a = {k: (v or "") for k, v in attrs}
            if "charset" in a:
                self.charset = a["charset"]
            elif a.get("http-equiv", "").lower() == "content-type":
                m = re.search(r"charset=([\w-]+)", a.get("content", ""), re.I)
                if m:
                    self.charset = m.group(1)

    def finish(self):
        self.close()
        for tag, opened in self.stack:
            self.faults.append("<%s> opened at %s is never closed" % (tag, opened))
        if not self.doctype:
            self.faults.append("no <!DOCTYPE html>")
        if (self.charset or "").lower() not in ("utf-8", "utf8"):
            self.faults.append("does not declare UTF-8 (meta charset %r)" % self.charset)
        if not self.title:
            self.faults.append("no <title>")


def css_urls(text):
    return [m.group(2) for m in re.finditer(r"""url\(\s*(['"]?)([^'")]+)\1\s*\)""", text)]


def target_of(base_file, value, root):
    """The file and fragment a relative reference names, or None for an
    absolute address (scheme or network path) that lies outside the check."""
    parts = urllib.parse.urlsplit(value)
    if parts.scheme or parts.netloc:
        return None
    path = urllib.parse.unquote(parts.path)
    if path.startswith("/"):
        return ("", parts.fragment, "an absolute path")
    if not path:
        target = base_file
    else:
        target = os.path.normpath(os.path.join(os.path.dirname(base_file), path))
    return (target, urllib.parse.unquote(parts.fragment), None)


def check_tree(root):
    """Returns the faults found in the help pages below root."""
    faults = []
    root = os.path.realpath(root)
    start = os.path.join(root, "Index.html")
    if not os.path.isfile(start):
        return ["Index.html is missing from %s" % root]

    pages = {}
    queue = [start]
    help_dir = os.path.join(root, HELP_FOLDER)
    if os.path.isdir(help_dir):
        for dirpath, _, names in os.walk(help_dir):
            queue += [os.path.join(dirpath, n) for n in sorted(names) if n.endswith(".html")]
    reached = {start}
    pending_fragments = []   # (page, target, fragment)

    def rel(path):
        return os.path.relpath(path, root)

    def load_page(path):
        if path in pages:
            return pages[path]
        page = Page()
        try:
            with open(path, "rb") as f:
                text = f.read().decode("utf-8")
        except UnicodeDecodeError as e:
            faults.append("%s: not UTF-8 (%s)" % (rel(path), e))
            text = ""
        page.feed(text)
        page.finish()
        faults.extend("%s: %s" % (rel(path), fault) for fault in page.faults)
        pages[path] = page
        return page

    def check_reference(source, attr, value):
        t = target_of(source, value, root)
        if t is None:
            return None
        target, fragment, problem = t
        if problem:
            faults.append("%s: %s=%r is %s" % (rel(source), attr, value, problem))
            return None
        if os.path.commonpath([root, os.path.realpath(target)]) != root:
            faults.append("%s: %s=%r leaves the Resources folder" % (rel(source), attr, value))
            return None
        if not os.path.isfile(target):
            faults.append("%s: %s=%r names no file" % (rel(source), attr, value))
            return None
        return target, fragment

    checked_css = set()
    checked_svg = set()
    while queue:
        path = queue.pop(0)
        page = load_page(path)
        for attr, value in page.links:
            resolved = check_reference(path, attr, value)
            if not resolved:
                continue
            target, fragment = resolved
            if target.endswith(".html"):
                if target not in reached:
                    reached.add(target)
                    queue.append(target)
                if fragment:
                    pending_fragments.append((path, target, fragment, value))
            elif target.endswith(".css") and target not in checked_css:
                checked_css.add(target)
                with open(target, encoding="utf-8") as f:
                    for url in css_urls(f.read()):
                        check_reference(target, "url", url)
            elif target.endswith(".svg") and target not in checked_svg:
                checked_svg.add(target)
                try:
                    ET.parse(target)
                except ET.ParseError as e:
                    faults.append("%s: not well-formed XML (%s)" % (rel(target), e))

    for source, target, fragment, value in pending_fragments:
        if fragment not in load_page(target).ids:
            faults.append("%s: href=%r: no id %r in %s" % (rel(source), value, fragment, rel(target)))
    for path in pages:
        if path not in reached:
            faults.append("%s: no page links to it" % rel(path))
    if len(pages) < 2:
        faults.append("Index.html links to no other page")
    return faults


# Each fixture is a small tree of files and the fault it must show.
GOOD_INDEX = ('<!DOCTYPE html><html lang="ja"><head><meta charset="UTF-8"><title>T</title>'
              '<link rel="stylesheet" href="help/s.css"></head><body>'
              '<p id="top"><a href="help/a.html#x">a</a> <img src="p.png" alt=""></p></body></html>')
GOOD_A = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>A</title></head>'
          '<body><h1 id="x">A</h1><a href="../Index.html#top">back</a></body></html>')


def page(body, head='<meta charset="UTF-8"><title>T</title>'):
    return '<!DOCTYPE html><html><head>%s</head><body>%s</body></html>' % (head, body)


FIXTURES = [
    ("the good tree", {}, None),
    ("a link to a missing page",
     {"help/a.html": GOOD_A.replace("../Index.html#top", "b.html")}, "names no file"),
    ("a missing picture", {"Index.html": GOOD_INDEX.replace("p.png", "q.png")}, "names no file"),
    ("a missing fragment",
     {"help/a.html": GOOD_A.replace('id="x"', 'id="y"')}, "no id 'x'"),
    ("a picture named by a stylesheet that is missing",
     {"help/s.css": "body { background: url('../none.png'); }"}, "names no file"),
    ("an unclosed element",
     {"help/a.html": GOOD_A.replace("</h1>", "")}, "never closed"),
    ("misnested elements",
     {"help/a.html": GOOD_A.replace("<h1 id=\"x\">A</h1>", "<h1 id=\"x\"><em>A</h1></em>")}, "closes"),
    ("no charset", {"help/a.html": GOOD_A.replace('<meta charset="utf-8">', "")}, "does not declare UTF-8"),
    ("a Latin-1 charset",
     {"help/a.html": GOOD_A.replace('charset="utf-8"', 'charset="iso-8859-1"')}, "does not declare UTF-8"),
    ("bytes that are not UTF-8", {"help/a.html": GOOD_A.replace("A</h1>", "\udcff</h1>")}, "not UTF-8"),
    ("a script", {"help/a.html": GOOD_A.replace("</body>", "<script>x()</script></body>")}, "<script>"),
    ("an event attribute",
     {"help/a.html": GOOD_A.replace('<h1 id="x">', '<h1 id="x" onclick="x()">')}, "event attribute"),
    ("a link out of the Resources folder",
     {"help/a.html": GOOD_A.replace("../Index.html#top", "../../outside.html")}, "leaves the Resources folder"),
    ("an absolute path", {"help/a.html": GOOD_A.replace("../Index.html#top", "/etc/passwd")}, "absolute path"),
    ("a page nothing links to", {"help/orphan.html": page("<p>alone</p>")}, "no page links to it"),
    ("no Index.html", {"Index.html": None}, "Index.html is missing"),
    ("a broken SVG picture",
     {"Index.html": GOOD_INDEX.replace("p.png", "m.svg"), "m.svg": "<svg><g></svg>"}, "not well-formed XML"),
]


def write_tree(root, overrides):
    files = {"Index.html": GOOD_INDEX, "help/a.html": GOOD_A,
             "help/s.css": "body { color: black; }", "p.png": "png", "../outside.html": page("")}
    files.update(overrides)
    for name, text in files.items():
        if text is None:
            continue
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text.encode("utf-8", "surrogateescape"))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: help_pages_test.py RESOURCES_DIR")
    failed = 0

    for what, overrides, expected in FIXTURES:
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, "Resources")
            os.makedirs(root)
            write_tree(root, overrides)
            found = check_tree(root)
        if expected is None:
            ok = not found
        else:
            ok = any(expected in fault for fault in found)
        print("%s: fixture with %s%s" % ("ok" if ok else "FAIL", what,
                                         "" if ok else " -> %r" % found))
        failed += not ok

    resources = sys.argv[1]
    found = check_tree(resources)
    for fault in found:
        print("FAIL: " + fault)
    pages = sorted(p for p in os.listdir(os.path.join(resources, HELP_FOLDER)) if p.endswith(".html")) \
        if os.path.isdir(os.path.join(resources, HELP_FOLDER)) else []
    print("%s: the help pages in %s (Index.html and %d more)"
          % ("ok" if not found else "FAIL", resources, len(pages)))
    failed += bool(found)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
