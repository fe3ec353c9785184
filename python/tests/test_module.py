"""What an editor and help(tonara) show: every public name documented, and
the type stub naming exactly what the module holds."""

import ast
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
