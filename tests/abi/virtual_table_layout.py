#!/usr/bin/env python3
"""Checks the virtual tables of the Visual C++-ABI build against virtual_tables.txt.

Compiles the given sources again with their own command from the build's compile_commands.json,
adding clang's dump of the virtual table layouts (-Xclang -fdump-vtable-layouts), and compares the
primary table of each class that virtual_tables.txt names, slot by slot. Exit status 0 when every
table matches, 1 with the differing slots named.

    virtual_table_layout.py COMPILE_COMMANDS EXPECTED SOURCE...
"""
import json
import re
import shlex
import subprocess
import sys

# "VFTable for 'A' in 'B' in 'C' (N entries)." opens the table of C laid out from its bases.
TABLE_HEADER = re.compile(r"^VFTable for ((?:'[^']+'(?: in )?)+) \((\d+) entries\)\.$")
SLOT = re.compile(r"^\s*(\d+) \| (.*)$")


def function_name(entry):
    """Class::function of a dump entry, template arguments left out."""
    signature = re.sub(r" \[[^\]]*\]", "", entry)
    head = signature.split("(", 1)[0]
    while True:
        stripped = re.sub(r"<[^<>]*>", "", head)
        if stripped == head:
            break
        head = stripped
    return head.split()[-1].lstrip("*&")


def primary_tables(dump):
    """The table of each class whose chain starts at the root of the SDK's counted objects."""
    tables = {}
    lines = dump.splitlines()
    for index, line in enumerate(lines):
        header = TABLE_HEADER.match(line)
        if not header:
            continue
        chain = re.findall(r"'([^']+)'", header.group(1))
        if chain[0] != "nx::sdk::IRefCountable":
            continue
        slots = []
        for entry in lines[index + 1:index + 1 + int(header.group(2))]:
            slot = SLOT.match(entry)
            if slot and not slot.group(2).endswith(" RTTI"):
                slots.append(function_name(slot.group(2)))
        tables[chain[-1]] = slots
    return tables


def expected_tables(path):
    tables = {}
    current = None
    with open(path, encoding="utf-8") as file:
        for line in file:
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            if text.startswith("class "):
                current = text[len("class "):]
                tables[current] = []
            else:
                tables[current].append(text)
    return tables


def dump_of(commands, source):
    for entry in commands:
        if entry["file"].endswith(source):
            arguments = shlex.split(entry["command"])
            arguments[arguments.index("-o") + 1] = "/dev/null"
            # The layouts are computed as code is made; unoptimised code is made faster.
            arguments += ["-O0", "-Xclang", "-fdump-vtable-layouts"]
            result = subprocess.run(arguments, cwd=entry["directory"], capture_output=True, text=True)
            if result.returncode != 0:
                sys.exit(f"virtual_table_layout: compiling {source} failed:\n{result.stderr}")
            return result.stdout
    sys.exit(f"virtual_table_layout: {source} is not in the build's compile commands")


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as file:
        commands = json.load(file)
    expected = expected_tables(sys.argv[2])
    dumped = {}
    for source in sys.argv[3:]:
        dumped.update(primary_tables(dump_of(commands, source)))

    failures = []
    for name, slots in expected.items():
        actual = dumped.get(name)
        if actual is None:
            failures.append(f"{name}: no virtual table in the dump")
            continue
        for slot in range(max(len(slots), len(actual))):
            want = slots[slot] if slot < len(slots) else "(no slot)"
            got = actual[slot] if slot < len(actual) else "(no slot)"
            if want != got:
                failures.append(f"{name} slot {slot}: expected {want}, laid out {got}")
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print(f"{len(expected)} virtual tables as expected, {sum(len(s) for s in expected.values())} slots")
    return 0


if __name__ == "__main__":
    sys.exit(main())
