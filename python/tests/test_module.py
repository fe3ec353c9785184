"""What an editor and help(tonara) show: every public name documented, and
the type stub naming exactly what the module holds."""

import ast
import importlib.util
import os
import pathlib
import pydoc

import tonara

STUB = pathlib.Path(tonara.__file__).with_name("tonara.pyi")


def public(names):
    return {name for name in names if not name.startswith("_")}


def test_stub_names_what_the_module_holds():
    tree = ast.parse(STUB.read_text())
    names = set()
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    assert public(names) == public(dir(tonara)) - {"annotations"}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            stub_arguments = [a.arg for a in node.args.args]
            doc_line = getattr(tonara, node.name).__doc__.splitlines()[0]
            assert doc_line.startswith(f"{node.name}(" + ", ".join(stub_arguments[:1])), doc_line


def test_every_public_name_has_a_docstring_and_help_reads():
    for name in public(dir(tonara)):
        value = getattr(tonara, name)
        if callable(value):
            assert value.__doc__ and len(value.__doc__.strip()) > 20, name
    text = pydoc.render_doc(tonara, renderer=pydoc.plaintext)
    for name in ["synthesize", "read", "write_wvt", "wvt_text", "render", "figures", "Harmonic",
                 "WaveformFile", "FileError", "parse_frequency"]:
        assert name in text
    assert "Amplitude data error !" in text


def readme_blocks():
    readme = (pathlib.Path(os.environ.get("TONARA_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
              / "docs" / "python.md").read_text()
    python_section = readme.split("```python\n", 1)[1]
    code, rest = python_section.split("```\n", 1)
    output = rest.split("```\n", 1)[1].split("```\n", 1)[0]
    return code, output


def test_readme_example_is_the_example_and_prints_what_the_readme_shows(tmp_path):
    import subprocess
    import sys
    example = pathlib.Path(__file__).parents[1] / "example.py"
    code, output = readme_blocks()
    assert code == example.read_text()
    # The module this test imported, wherever it runs from.
    env = {**os.environ, "PYTHONPATH": os.pathsep.join(
        [str(STUB.parent), *filter(None, [os.environ.get("PYTHONPATH")])])}
    done = subprocess.run([sys.executable, str(example)], cwd=tmp_path, capture_output=True,
                          text=True, timeout=60, env=env)
    assert done.returncode == 0, done.stderr
    printed, shown = done.stdout.splitlines(), output.splitlines()
    if importlib.util.find_spec("matplotlib"):  # the last line then differs
        printed, shown = printed[:-1], shown[:-1]
    assert printed == shown
    assert (tmp_path / "square.wvt").stat().st_size > 32768
