"""orvel over columns: values read by position from every kind of sequence, missing and wrong values, the
vectorised functions against convert(), the pandas accessor, and the Python conventions of results and errors."""
import inspect
import re
import subprocess
import sys
import threading
from collections.abc import Callable, Iterable
from pathlib import Path

import numpy as np
import pandas as pd
import pytest

import orvel

ROOT = Path(__file__).resolve().parents[2]
VALUES = ["K07Tf8A", "00001", "1P"]
UNPACKED = ["2007 TA418", "1", "1P"]


class Mt19937:
    """std::mt19937 seeded with one number, and libstdc++'s uniform_int_distribution over it."""

    def __init__(self, seed: int) -> None:
        self.state = [seed & 0xFFFFFFFF]
        for i in range(1, 624):
            self.state.append((1812433253 * (self.state[-1] ^ (self.state[-1] >> 30)) + i) & 0xFFFFFFFF)
        self.index = 624

    def next(self) -> int:
        if self.index == 624:
            s = self.state
            for i in range(624):
                y = (s[i] & 0x80000000) | (s[(i + 1) % 624] & 0x7FFFFFFF)
                s[i] = s[(i + 397) % 624] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
            self.index = 0
        y = self.state[self.index]
        self.index += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        return y ^ (y >> 18)

    def pick(self, n: int) -> int:
        """uniform_int_distribution<size_t>(0, n - 1): Lemire's multiply and reject, as libstdc++ draws it."""
        product = self.next() * n
        if product & 0xFFFFFFFF < n:
            threshold = (-n) % (1 << 32) % n
            while product & 0xFFFFFFFF < threshold:
                product = self.next() * n
        return product >> 32


def generated_inputs() -> list[str]:
    """The inputs of the codec's property test (tests/mpc_packed/extended_test.cpp), made the same way from the
    same seeds and the same random numbers: its seed texts (the list, then the two tables of forms), each changed
    150 times by one or two edits, then 20,000 random texts over its alphabet."""
    source = (ROOT / "tests" / "mpc_packed" / "extended_test.cpp").read_text(encoding="utf-8")
    forms = source[source.index("const Form FORMS[] = {"):]
    forms = forms[:forms.index("\n};")]
    body = source[source.index("std::vector<std::string> generated_inputs() {"):]
    seeds_text = body[body.index("seeds = {"):body.index("};")]
    seeds = re.findall(r'"([^"]*)"', seeds_text)
    for packed, unpacked in re.findall(r'\{"([^"]*)", "([^"]*)"', forms):
        seeds += [packed, unpacked]
    input_forms = source[source.index("const InputForm INPUT_FORMS[] = {"):]
    input_forms = input_forms[:input_forms.index("\n};")]
    seeds += re.findall(r'\{"([^"]*)", "[^"]*", "[^"]*"', input_forms)
    alphabet = re.search(r'ALPHABET = "([^"]*)"', body).group(1)  # type: ignore[union-attr]
    random = Mt19937(int(re.search(r"std::mt19937 random\((\d+)\)", body).group(1)))  # type: ignore[union-attr]
    assert len(seeds) > 40 and alphabet
    inputs = list(seeds)
    for seed in seeds:
        for _ in range(150):
            text = list(seed.encode())
            edits = 1 + random.pick(2)
            while edits > 0 and text:
                at = random.pick(len(text))
                kind = random.pick(4)
                if kind == 0:
                    text[at] = ord(alphabet[random.pick(len(alphabet))])
                elif kind == 1:
                    del text[at]
                elif kind == 2:
                    text.insert(at, ord(alphabet[random.pick(len(alphabet))]))
                else:
                    text.insert(at, text[at])
                edits -= 1
            inputs.append(bytes(text).decode("utf-8", "replace"))
    for _ in range(20000):
        n = 1 + random.pick(12)
        inputs.append("".join(alphabet[random.pick(len(alphabet))] for _ in range(n)))
    return inputs

INPUTS = generated_inputs()


def outputs_of(results: list[orvel.Result]) -> list[str | None]:
    return [None if r.status == "error" else r.output for r in results]


class TestPositions:
    @pytest.mark.parametrize("make", [
        lambda: pd.Series(VALUES, index=[2, 1, 0]),
        lambda: pd.Series(VALUES, index=["c", "b", "a"]),
        lambda: pd.Series(["x"] + VALUES).iloc[1:],
        lambda: pd.Series(VALUES, dtype="category"),
        lambda: pd.Series(VALUES, dtype="string"),
        lambda: pd.Index(VALUES),
        lambda: np.array(VALUES),
        lambda: np.array(VALUES, dtype=object),
        lambda: tuple(VALUES),
        lambda: (v for v in VALUES),
        lambda: iter(VALUES),
    ], ids=["shuffled-index", "labels", "sliced", "categorical", "string-dtype", "index", "numpy-str",
            "numpy-object", "tuple", "generator", "iterator"])
    def test_every_sequence_is_read_by_position(self, make: Callable[[], Iterable[object]]) -> None:
        assert orvel.unpack_many(make()) == UNPACKED
        assert [r.output for r in orvel.convert(make(), "unpack")] == UNPACKED

    def test_a_series_after_dropna_and_a_categorical_with_gaps(self) -> None:
        series = pd.Series(["K07Tf8A", None, "00001", np.nan, "1P"]).dropna()
        assert list(series.index) == [0, 2, 4]
        assert orvel.unpack_many(series) == UNPACKED
        categorical = pd.Series(["K07Tf8A", None, "K07Tf8A", "1P"], dtype="category")
        assert orvel.unpack_many(categorical) == ["2007 TA418", None, "2007 TA418", "1P"]

    def test_pyarrow_arrays_when_installed(self) -> None:
        pa = pytest.importorskip("pyarrow")
        assert orvel.unpack_many(pa.array(["K07Tf8A", None])) == ["2007 TA418", None]
        assert orvel.unpack_many(pa.chunked_array([["K07Tf8A"], ["1P"]])) == ["2007 TA418", "1P"]

    def test_a_list_changed_by_another_thread_meanwhile_is_read_as_it_was(self) -> None:
        values = [f"{n:05d}" for n in range(1, 200001)]
        expected = [str(n) for n in range(1, 200001)]
        stop = threading.Event()

        def reverse() -> None:
            while not stop.is_set():
                values.reverse()

        thread = threading.Thread(target=reverse)
        thread.start()
        try:
            # The list is read whole before the lock is let go: one order or the other, never a mix or a crash.
            outputs = [orvel.unpack_many(values) for _ in range(20)]
        finally:
            stop.set()
            thread.join()
        for output in outputs:
            assert output in (expected, expected[::-1])


class TestMissingAndWrongValues:
    @pytest.mark.parametrize("missing", [None, float("nan"), np.nan, np.float64("nan"), pd.NA, pd.NaT],
                             ids=["None", "nan", "np.nan", "float64-nan", "pd.NA", "pd.NaT"])
    def test_a_missing_value_is_an_error_result_with_its_reason(self, missing: object) -> None:
        values = ["K07Tf8A", missing, "1P"]
        assert orvel.pack_many(values) == ["K07Tf8A", None, "0001P"]
        assert orvel.unpack_many(values) == ["2007 TA418", None, "1P"]
        assert orvel.convert_many(values) == ["2007 TA418", None, "0001P"]
        de, en = orvel.convert(values)[1], orvel.convert(values, lang="en")[1]
        assert tuple(de) == ("", "error", "", "", "", "Fehlender Wert.")
        assert tuple(en) == ("", "error", "", "", "", "Missing value.")
        with pytest.raises(orvel.ConversionError, match="^Missing value.$") as caught:
            orvel.pack(missing)  # type: ignore[arg-type]
        assert caught.value.result == en

    @pytest.mark.parametrize("values, message", [
        (["K07Tf8A", 5], "position 1 is int"),
        (["K07Tf8A", "1P", b"00001"], "position 2 is bytes"),
        ([1.5], "position 0 is float"),
        (np.array([1, 2]), "position 0 is int"),
        (pd.Series([["K07Tf8A"]]), "position 0 is list"),
        ("K07Tf8A", "not a single str"),
        (b"K07Tf8A", "not a single bytes"),
    ])
    def test_a_value_that_is_no_str_raises_type_error_naming_it(self, values: Iterable[object],
                                                                message: str) -> None:
        functions: list[Callable[[Iterable[object]], object]] = [orvel.pack_many, orvel.unpack_many,
                                                                 orvel.convert_many, orvel.convert]
        for function in functions:
            with pytest.raises(TypeError, match=re.escape(message)):
                function(values)
        with pytest.raises(TypeError):
            orvel.convert(5)  # type: ignore[arg-type]
        with pytest.raises(TypeError, match="pack\\(\\) takes a str, not int"):
            orvel.pack(5)  # type: ignore[arg-type]


class TestVectorised:
    @pytest.mark.parametrize("extended", [False, True])
    def test_each_function_gives_the_outputs_of_convert_row_by_row(self, extended: bool) -> None:
        values = INPUTS + INPUTS[:500]  # repeats, far apart
        assert orvel.pack_many(values, extended=extended) == outputs_of(orvel.convert(values, "pack", extended))
        assert orvel.unpack_many(values, extended=extended) == outputs_of(orvel.convert(values, "unpack", extended))
        modes: list[orvel.Mode] = ["auto", "pack", "unpack"]
        for mode in modes:
            results = orvel.convert(values, mode, extended)
            assert orvel.convert_many(values, mode, extended=extended) == outputs_of(results)
            # Row by row: the batch gives what one call per value gives.
            for value, result in zip(values[::37], results[::37]):
                assert orvel.convert([value], mode, extended)[0] == result
                if result.status != "error" and mode != "auto":
                    assert getattr(orvel, mode)(value, extended=extended) == result.output

    def test_order_repeats_and_white_space(self) -> None:
        values = ["00001", " 2007   TA418 ", "K07Tf8A", "00001", "2007\u00a0TA418", "K07Tf8A", "", "Ceres"]
        assert orvel.convert_many(values) == ["1", "K07Tf8A", "2007 TA418", "1", "K07Tf8A", "2007 TA418", None, None]
        assert [r.input for r in orvel.convert(values)] == ["00001", "2007 TA418", "K07Tf8A", "00001", "2007 TA418",
                                                            "K07Tf8A", "", "Ceres"]

    def test_non_ascii_and_surrogates(self) -> None:
        values = ["１２３４５６", "K07Tf8A\u3000", "\udcff", "Jupiter XIII", "Ünicode"]
        results = orvel.convert(values, "pack")
        assert outputs_of(results) == ["C3456", "K07Tf8A", None, "J013S", None]
        assert results[0].input == "１２３４５６" and results[1].input == "K07Tf8A"
        assert results[2].input == "\ufffd"
        assert orvel.pack_many(values) == outputs_of(results)

    def test_many_values_across_chunks_and_threads(self) -> None:
        values = [str(n) for n in range(1, 300001)] * 2
        expected = [orvel.pack(v) for v in values[:300000]] * 2
        results: list[list[str | None]] = [[], []]

        def work(i: int) -> None:
            results[i] = orvel.pack_many(values)

        threads = [threading.Thread(target=work, args=(i,)) for i in range(2)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        assert results == [expected, expected]

    def test_repeats_of_values_the_call_alone_holds(self) -> None:
        # A generator's values live only in the call: repeats chunks apart must still be read right.
        values = (f"{n % 5000 + 1:05d}" for n in range(100000))
        assert orvel.unpack_many(values) == [str(n % 5000 + 1) for n in range(100000)]
        results = orvel.convert(" K07Tf8A " if n % 3 else "K07Tf8A" for n in range(50000))
        assert {r.input for r in results} == {"K07Tf8A"} and {type(r.input) for r in results} == {str}

    def test_empty_inputs(self) -> None:
        assert orvel.pack_many([]) == [] and orvel.convert(()) == [] and orvel.unpack_many(pd.Series([], dtype=object)) == []


class TestPandasAccessor:
    def test_pack_unpack_and_convert_keep_the_index(self) -> None:
        series = pd.Series(["2007 TA418", None, "67P", "Ceres"], index=[9, 3, 5, 1], name="desig")
        packed = series.orvel.pack()
        pd.testing.assert_series_equal(
            packed, pd.Series(["K07Tf8A", None, "0067P", None], index=[9, 3, 5, 1], name="desig", dtype=object))
        assert list(packed.orvel.unpack()) == ["2007 TA418", None, "67P", None]
        assert list(series.orvel.convert_many("pack")) == list(packed)
        frame = series.orvel.convert(lang="en")
        assert list(frame.columns) == ["input", "status", "direction", "object_type", "output", "note"]
        assert list(frame.index) == [9, 3, 5, 1]
        assert list(frame.status) == ["ok", "error", "ok", "error"]
        assert frame.loc[3, "note"] == "Missing value."
        assert frame.loc[5, "object_type"] == "numbered periodic comet"

    def test_the_frame_holds_the_results_of_convert(self) -> None:
        values = pd.Series((INPUTS[:3000] + [None, "K07Tf8A ", float("nan")]) * 7)  # repeats far and near
        langs: list[orvel.Lang] = ["de", "en"]
        for lang in langs:
            frame = values.orvel.convert("pack", extended=True, lang=lang)
            expected = pd.DataFrame(orvel.convert(values, "pack", True, lang), dtype=object)
            pd.testing.assert_frame_equal(frame, expected)

    @pytest.mark.parametrize("arrays", [
        [np.empty(3, dtype=object) for _ in range(5)],
        [np.empty(4, dtype=object) for _ in range(6)],
        [np.empty(3, dtype=np.int64) for _ in range(6)],
        [np.empty(6, dtype=object)[::2] for _ in range(6)],
    ], ids=["five", "longer", "int64", "strided"])
    def test_columns_refuse_arrays_they_cannot_fill(self, arrays: list[object]) -> None:
        with pytest.raises(ValueError, match="arrays"):
            orvel._orvel._convert_into(VALUES, arrays)  # type: ignore[attr-defined]

    def test_registered_when_pandas_is_imported_after_orvel_which_never_imports_it(self) -> None:
        script = ("import sys, orvel\n"
                  "assert 'pandas' not in sys.modules\n"
                  "import pandas\n"
                  "print(list(pandas.Series(['2007 TA418'], index=[4]).orvel.pack().items()))\n")
        run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
        assert run.returncode == 0, run.stderr
        assert run.stdout == "[(4, 'K07Tf8A')]\n"

    def test_results_make_a_named_data_frame(self) -> None:
        frame = pd.DataFrame(orvel.convert(VALUES, "unpack"))
        assert list(frame.columns) == list(orvel.Result._fields)
        assert list(frame.output) == UNPACKED


class TestPythonConventions:
    def test_result_is_a_named_tuple(self) -> None:
        result = orvel.convert(["K07Tf8A"], lang="en")[0]
        assert isinstance(result, tuple) and type(result) is orvel.Result
        assert result._asdict()["output"] == "2007 TA418"
        assert result._replace(note="x") == orvel.Result("K07Tf8A", "ok", "unpack", "provisional minor planet",
                                                         "2007 TA418", "x")
        assert orvel.Result._fields == ("input", "status", "direction", "object_type", "output", "note")

    def test_version_is_the_projects(self) -> None:
        cmake = (ROOT / "CMakeLists.txt").read_text()
        assert orvel.__version__ == re.search(r"^project\(orvel VERSION ([0-9.]+)", cmake, re.M).group(1)  # type: ignore[union-attr]

    @pytest.mark.parametrize("call, choices", [
        (lambda: orvel.convert(VALUES, lang="fr"),  # type: ignore[arg-type]
         "lang must be 'de' or 'en', not 'fr'"),
        (lambda: orvel.pack("1", lang="EN"), "lang must be 'de' or 'en', not 'EN'"),  # type: ignore[arg-type]
        (lambda: orvel.convert(VALUES, mode="sideways"),  # type: ignore[arg-type]
         "mode must be 'auto', 'pack' or 'unpack', not 'sideways'"),
        (lambda: orvel.convert_many(VALUES, "Pack"),  # type: ignore[arg-type]
         "mode must be 'auto', 'pack' or 'unpack', not 'Pack'"),
        (lambda: orvel.read_designations(__file__, read_as="yaml"),  # type: ignore[arg-type]
         "read_as must be None or one of 'json', 'xml', 'obs80', 'table', 'text', 'mpcorb', not 'yaml'"),
        (lambda: orvel.read_designations(__file__, lang="fr"),  # type: ignore[arg-type]
         "lang must be 'de' or 'en', not 'fr'"),
    ])
    def test_a_bad_choice_raises_value_error_listing_the_choices(self, call: Callable[[], object], choices: str) -> None:
        with pytest.raises(ValueError, match="^" + re.escape(choices) + "$"):
            call()

    def test_conversion_errors_carry_the_result_in_the_chosen_language(self) -> None:
        assert issubclass(orvel.ConversionError, ValueError)
        with pytest.raises(orvel.ConversionError) as english:
            orvel.unpack("Ceres")
        assert english.value.result.status == "error" and english.value.result.input == "Ceres"
        assert str(english.value) == english.value.result.note
        assert str(english.value).startswith("Not safely unpackable.")
        with pytest.raises(orvel.ConversionError) as german:
            orvel.pack("Ceres", lang="de")
        assert str(german.value).startswith("Nicht sicher packbar.")
        assert german.value.result == orvel.convert(["Ceres"], "pack")[0]

    @pytest.mark.parametrize("text, mode, extended, message, reasons, notes", [
        ("K07Tf8A", "auto", False, "success", (), ()),
        ("12345", "auto", False, "identical", (), ("ambiguous_number",)),
        ("K07Tf8A", "pack", False, "already_packed", (), ()),
        ("Ceres", "auto", False, "not_convertible", ("no_known_packed", "no_packable_unpacked"),
         ("not_a_packed_designation",)),
        ("3138 T-1", "pack", False, "not_packable", ("survey_designation", "no_known_packed"),
         ("not_a_packed_designation",)),
        ("15396336", "unpack", False, "not_unpackable", ("no_known_packed", "number_above_tilde_range"),
         ("not_a_packed_designation",)),
        ("3138 T-1", "auto", True, "success", (), ("extended_form",)),
    ])
    def test_codes_stand_beside_the_texts(self, text: str, mode: "orvel.Mode", extended: bool, message: str,
                                          reasons: tuple[str, ...], notes: tuple[str, ...]) -> None:
        assert orvel.codes(text, mode, extended) == (message, reasons, notes)

    def test_errors_carry_their_codes(self) -> None:
        with pytest.raises(orvel.ConversionError) as refused:
            orvel.unpack("Ceres", lang="de")
        assert (refused.value.message_code, refused.value.reason_codes, refused.value.note_codes) == (
            "not_unpackable", ("no_known_packed", "no_packable_unpacked"), ("not_a_packed_designation",))
        with pytest.raises(orvel.ConversionError) as missing:
            orvel.pack(None)  # type: ignore[arg-type]
        assert (missing.value.message_code, missing.value.reason_codes) == ("missing_value", ())
        with pytest.raises(TypeError):
            orvel.codes(None)  # type: ignore[arg-type]

    def test_import_errors_name_their_problem(self, tmp_path: Path) -> None:
        binary = tmp_path / "a.out"
        binary.write_bytes(b"\x7fELF\x02\x01\x01\x00" + bytes(range(256)))
        with pytest.raises(ValueError, match="a.out is not a text file") as caught:
            orvel.read_designations(binary, lang="en")
        assert getattr(caught.value, "code") == "not_text"
        broken = tmp_path / "broken.json"
        broken.write_text('["K07Tf8A"', encoding="utf-8")
        with pytest.raises(ValueError, match="ist kein gültiges JSON-Dokument") as caught:
            orvel.read_designations(broken, read_as="json")
        assert getattr(caught.value, "code") == "invalid_json"

    def test_signatures_and_docstrings(self) -> None:
        assert str(inspect.signature(orvel.convert)) == "(values, mode='auto', extended=False, lang='de')"
        assert str(inspect.signature(orvel.pack_many)) == "(values, *, extended=False)"
        assert str(inspect.signature(orvel.pack)) == "(text, *, extended=False, lang='en')"
        for name in orvel.__all__:
            if name != "__version__":
                assert getattr(orvel, name).__doc__, name
        assert "Minor Planet Center" in (orvel.__doc__ or "")
