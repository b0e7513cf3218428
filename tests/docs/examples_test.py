"""Runs the examples of the README's and the website's sections "In a pipeline" and "From Python".

Shell examples are "$ command" lines followed by their output, compared line by line with runs of white space
collapsed (the documents align columns that the program separates by TABs) and without a byte-order mark or CR.
Python examples are doctests. Each document runs in a fresh folder, the shell examples first, with orvel-cli and
the module of the build tree.

Usage: examples_test.py BUILD_DIR README.md website/index.html
"""
import doctest
import html
import os
import re
import subprocess
import sys
import tempfile
import unittest

BUILD, README, WEBSITE = (os.path.abspath(arg) for arg in sys.argv[1:4])


def readme_examples():
    with open(README, encoding="utf-8") as f:
        text = f.read()
    sections = re.split(r"^## ", text, flags=re.M)
    wanted = [s for s in sections if s.startswith(("In a pipeline", "From Python"))]
    blocks = []
    for section in wanted:
        for kind, body in re.findall(r"```(console|python)\n(.*?)```", section, flags=re.S):
            blocks.append(("shell" if kind == "console" else "python", body))
    return blocks


def website_examples():
    with open(WEBSITE, encoding="utf-8") as f:
        text = f.read()
    return [(kind, html.unescape(body))
            for kind, body in re.findall(r'<pre class="example-(shell|python)"><code>(.*?)</code></pre>', text,
                                         flags=re.S)]


def words(line):
    return " ".join(line.replace("\ufeff", "").replace("\r", "").split())


class ExamplesTest(unittest.TestCase):
    def run_examples(self, blocks, names):
        self.assertEqual(sorted({kind for kind, _ in blocks}), ["python", "shell"], names)
        env = dict(os.environ, PATH=os.path.join(BUILD, "bin") + os.pathsep + os.environ["PATH"],
                   PYTHONPATH=os.path.join(BUILD, "python"))
        with tempfile.TemporaryDirectory() as folder:
            for kind, body in sorted(blocks, key=lambda block: block[0] != "shell"):
                if kind == "shell":
                    self.run_shell(body, folder, env)
            cwd = os.getcwd()
            os.chdir(folder)
            sys.path.insert(0, env["PYTHONPATH"])
            try:
                for kind, body in blocks:
                    if kind == "python":
                        self.run_python(body)
            finally:
                os.chdir(cwd)
                sys.path.pop(0)

    def run_shell(self, body, folder, env):
        commands = []
        for line in body.splitlines():
            if line.startswith("$ "):
                commands.append((line[2:], []))
            elif commands:
                commands[-1][1].append(line)
        self.assertTrue(commands)
        for command, expected in commands:
            with self.subTest(command=command):
                run = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=folder, env=env,
                                     capture_output=True)
                output = run.stdout.decode("utf-8").splitlines()
                self.assertEqual([words(l) for l in output], [words(l) for l in expected], run.stderr)

    def run_python(self, body):
        parser = doctest.DocTestParser()
        test = parser.get_doctest(body, {}, "example", None, 0)
        runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
        runner.run(test, out=sys.stderr.write)
        self.assertEqual(runner.failures, 0, body)

    def test_readme(self):
        self.run_examples(readme_examples(), "README.md")

    def test_website(self):
        self.run_examples(website_examples(), "website/index.html")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
