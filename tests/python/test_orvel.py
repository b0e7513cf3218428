"""The Python module orvel: conversions, errors as exceptions, the import and the result files."""
import inspect
import os
import pydoc
import subprocess
import tempfile
import unittest
import zipfile

import orvel

FIXTURES = os.path.join(os.path.dirname(__file__), "..", "fixtures")


class ConvertTest(unittest.TestCase):
    def test_one_result_per_value_in_order(self) -> None:
        results = orvel.convert(["K07Tf8A", " 2007   TA418 ", "K07Tf8A", "Ceres", "90377"])
        self.assertEqual([r.input for r in results], ["K07Tf8A", "2007 TA418", "K07Tf8A", "Ceres", "90377"])
        self.assertEqual([r.status for r in results], ["ok", "ok", "ok", "error", "ambiguous"])
        self.assertEqual([r.output for r in results], ["2007 TA418", "K07Tf8A", "2007 TA418", "", "90377"])
        self.assertEqual(results[0].direction, "unpack")
        self.assertEqual(results[0].object_type, "provisorischer Kleinplanet")
        self.assertEqual(results[0].note, "Umwandlung erfolgreich.")

    def test_languages_and_rows(self) -> None:
        result = orvel.convert(["K07Tf8A"], lang="en")[0]
        self.assertEqual(result.object_type, "provisional minor planet")
        # A named tuple: the six fields in column order.
        self.assertEqual(
            tuple(result),
            ("K07Tf8A", "ok", "unpack", "provisional minor planet", "2007 TA418", "Conversion successful."))
        self.assertIsInstance(result, orvel.Result)
        with self.assertRaises(ValueError):
            orvel.convert(["K07Tf8A"], lang="fr")  # type: ignore[arg-type]

    def test_modes(self) -> None:
        self.assertEqual(orvel.convert(["K07Tf8A"], mode="pack")[0].output, "K07Tf8A")
        self.assertEqual(orvel.convert(["1491"], mode="unpack")[0].output, "1491")
        with self.assertRaises(ValueError):
            orvel.convert(["1"], mode="sideways")  # type: ignore[arg-type]

    def test_extended_rules_turn_only_errors_into_conversions(self) -> None:
        standard, extended = orvel.convert(["_QC0000", "K07Tf8A"]), orvel.convert(["_QC0000", "K07Tf8A"], extended=True)
        self.assertEqual(standard[0].status, "error")
        self.assertEqual((extended[0].status, extended[0].output), ("ok", "2026 CA620"))
        self.assertTrue(extended[0].note.endswith("Erweiterte MPC-Form."))
        self.assertEqual(standard[1], extended[1])
        self.assertEqual(orvel.pack("1I", extended=True), "0001I")
        self.assertEqual(orvel.unpack("PLS2040", extended=True), "2040 P-L")
        with self.assertRaises(ValueError):
            orvel.unpack("_QC0000")


class PackTest(unittest.TestCase):
    def test_pack_and_unpack(self) -> None:
        self.assertEqual(orvel.pack("2007 TA418"), "K07Tf8A")
        self.assertEqual(orvel.unpack("K07Tf8A"), "2007 TA418")
        self.assertEqual(orvel.pack("67P"), "0067P")
        self.assertEqual(orvel.unpack("00001"), "1")

    def test_errors_carry_the_reasons(self) -> None:
        for function in (orvel.pack, orvel.unpack):
            with self.subTest(function=function.__name__):
                with self.assertRaises(ValueError) as caught:
                    function("Ceres")
                self.assertIn("packed check", str(caught.exception))


class ImportTest(unittest.TestCase):
    def test_read_designations_and_report(self) -> None:
        imported = orvel.read_designations(os.path.join(FIXTURES, "import_five_lines.txt"))
        self.assertEqual(imported.designations, ["K07Tf8A", "2007 TA418"])
        self.assertEqual(imported.report.format_key, "text")
        self.assertEqual(imported.report.rows_read, 5)
        self.assertEqual(imported.report.rejected_examples, ["Ceres"])
        self.assertTrue(imported.summary.startswith("Text erkannt: 5 Zeilen"))
        english = orvel.read_designations(os.path.join(FIXTURES, "import_five_lines.txt"), lang="en")
        self.assertTrue(english.summary.startswith("text detected: 5 rows"))

    def test_read_as_and_failures(self) -> None:
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "list.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write('["K07Tf8A"]')
            self.assertEqual(orvel.read_designations(path, read_as="json").report.format_key, "json")
            with self.assertRaises(ValueError):
                orvel.read_designations(path, read_as="xml")
            with self.assertRaises(ValueError):
                orvel.read_designations(path, read_as="yaml")  # type: ignore[arg-type]
            with self.assertRaises(FileNotFoundError):
                orvel.read_designations(os.path.join(folder, "missing.txt"))
            # Bytes that are no text are refused; UTF-16 with its byte-order mark is text.
            binary = os.path.join(folder, "a.out")
            with open(binary, "wb") as f:
                f.write(b"\x7fELF\x02\x01\x01\x00" + bytes(range(256)))
            with self.assertRaisesRegex(ValueError, "a.out ist keine Textdatei"):
                orvel.read_designations(binary)
            utf16 = os.path.join(folder, "utf16.txt")
            with open(utf16, "w", encoding="utf-16") as f:
                f.write("K07Tf8A\nCeres\n")
            self.assertEqual(orvel.read_designations(utf16).designations, ["K07Tf8A"])

    def test_write_table_as_the_console_writes_it(self) -> None:
        results = orvel.convert(["K07Tf8A", "Ceres"], lang="en")
        with tempfile.TemporaryDirectory() as folder:
            # A compression's extension compresses the format of the name before it, as the console does.
            for extension in ("csv", "json", "xml", "txt", "xls", "ods", "csv.gz", "json.bz2", "xml.xz", "txt.zst"):
                with self.subTest(extension=extension):
                    ours = os.path.join(folder, "python." + extension)
                    theirs = os.path.join(folder, "console." + extension)
                    orvel.write_table(ours, results, lang="en")
                    cli = os.path.join(os.environ["ORVEL_BIN"], "orvel-cli")
                    subprocess.run([cli, "--convert", "K07Tf8A", "--convert", "Ceres", "--lang", "en", "-o", theirs],
                                   check=False)
                    if extension == "ods":
                        # The package's entries carry their modification times: compare what they hold.
                        with zipfile.ZipFile(ours) as a, zipfile.ZipFile(theirs) as b:
                            self.assertEqual([(i.filename, a.read(i)) for i in a.infolist()],
                                             [(i.filename, b.read(i)) for i in b.infolist()])
                    else:
                        with open(ours, "rb") as a, open(theirs, "rb") as b:
                            self.assertEqual(a.read(), b.read())
            with self.assertRaises(OSError):
                orvel.write_table(os.path.join(folder, "missing", "r.txt"), results)
            with self.assertRaises(ValueError):
                orvel.write_table(os.path.join(folder, "r.txt"), [("too", "short")])


class DocumentationTest(unittest.TestCase):
    def test_help_shows_the_functions(self) -> None:
        self.assertIn("Minor Planet Center", orvel.__doc__ or "")
        shown = pydoc.plain(pydoc.render_doc(orvel))
        for name in ("convert", "pack", "unpack", "read_designations", "write_table"):
            self.assertIn(name + str(inspect.signature(getattr(orvel, name))), shown, name)
            self.assertTrue(getattr(orvel, name).__doc__, name)


if __name__ == "__main__":
    unittest.main()
