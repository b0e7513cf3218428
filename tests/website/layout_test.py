#!/usr/bin/env python3
"""The local manual fits every width: in headless Chromium at a desktop (1280 px) and a phone (390 px) width, the
page is exactly as wide as the viewport, so no picture, table or code block pushes it sideways; and a number
written with a thousands space ("20 000") is never split across two lines.

Usage: layout_test.py WEBSITE_DIR     exit 77 (skipped) when Chromium is not installed.
"""
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile

WIDTHS = (1280, 390)
SKIPPED = 77

# Writes the measurements into an attribute of <html> once everything has loaded: the page's width, the viewport's,
# and the outermost elements that reach past the viewport's right edge outside a scrolling box.
PROBE = """<script>
addEventListener("load", () => {
  const root = document.documentElement, width = root.clientWidth;
  const scrolls = e => ["auto", "scroll", "hidden"].includes(getComputedStyle(e).overflowX);
  const inside = e => { for (let p = e.parentElement; p && p !== document.body; p = p.parentElement) if (scrolls(p)) return true; return false; };
  const wide = [...document.querySelectorAll("body *")]
    .filter(e => e.getBoundingClientRect().right > width + 0.5 && !inside(e))
    .filter(e => !(e.parentElement && e.parentElement.getBoundingClientRect().right > width + 0.5))
    .map(e => e.tagName.toLowerCase() + (e.id ? "#" + e.id : "") + (e.getAttribute("src") ? "[" + e.getAttribute("src") + "]" : ""));
  root.setAttribute("data-layout", root.scrollWidth + " " + width + " " + wide.slice(0, 10).join(" "));
});
</script>"""

# Chromium keeps a window at least 500 px wide, so the page is shown in a frame of the width under test, which
# lays it out as a viewport of that width would; the frame's measurements are copied to the outer page.
FRAME = """<!DOCTYPE html><html><body style="margin:0">
<iframe id="page" src="index.html" style="border:0;width:{width}px;height:900px"></iframe>
<script>
addEventListener("load", () => document.documentElement.setAttribute("data-layout",
  document.getElementById("page").contentDocument.documentElement.getAttribute("data-layout")));
</script></body></html>"""


def chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def measure(browser, frame, width, profile):
    args = [browser, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--hide-scrollbars", f"--user-data-dir={profile}",
            "--allow-file-access-from-files", "--window-size=1400,1000", "--virtual-time-budget=5000", "--dump-dom",
            "file://" + frame]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")  # Chromium refuses to run as root inside its sandbox
    out = subprocess.run(args, capture_output=True, text=True, timeout=120)
    found = re.search(r'<html data-layout="(\d+) (\d+) ?([^"]*)"', out.stdout)
    if not found:
        sys.exit(f"FAIL: no measurement at {width} px (status {out.returncode}):\n{out.stderr[-2000:]}")
    return int(found.group(1)), int(found.group(2)), found.group(3)


class ProseNumbers(html.parser.HTMLParser):
    """Numbers with an ordinary blank as thousands separator in the page's text (code and pre left out)."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.in_code = 0
        self.found = []

    def handle_starttag(self, tag, attrs):
        self.in_code += tag in ("code", "pre", "script", "style")

    def handle_endtag(self, tag):
        self.in_code -= tag in ("code", "pre", "script", "style")

    def handle_data(self, data):
        if not self.in_code:
            self.found += re.findall(r"\b\d{1,3}(?: \d{3})+\b", data)


def main():
    site = os.path.abspath(sys.argv[1])
    failures = []

    prose = ProseNumbers()
    with open(os.path.join(site, "index.html"), encoding="utf-8") as f:
        prose.feed(f.read())
    failures += [f"{n!r} can break at its blank: write it with a no-break space" for n in prose.found]

    browser = chromium()
    if not browser:
        print("chromium is not installed: the layout was not checked")
        return SKIPPED if not failures else 1
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, "website")
        shutil.copytree(site, copy)
        page = os.path.join(copy, "index.html")
        with open(page, encoding="utf-8") as f:
            text = f.read()
        with open(page, "w", encoding="utf-8") as f:
            f.write(text.replace("</body>", PROBE + "\n</body>"))
        for width in WIDTHS:
            frame = os.path.join(copy, f"frame-{width}.html")
            with open(frame, "w", encoding="utf-8") as f:
                f.write(FRAME.replace("{width}", str(width)))
            page_width, viewport, wide = measure(browser, frame, width, os.path.join(tmp, f"profile-{width}"))
            print(f"{width} px: page {page_width} px wide, viewport {viewport} px")
            if page_width != viewport:
                failures.append(f"at {width} px the page is {page_width} px wide, the viewport {viewport} px;"
                                f" too wide: {wide}")
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
