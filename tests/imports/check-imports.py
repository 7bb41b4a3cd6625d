#!/usr/bin/env python3
"""Fails when a Windows program imports a function outside a list of exports
(make-exports-list.py), or from a DLL the list does not know.

    check-imports.py OBJDUMP EXPORTS-LIST PROGRAM.exe
"""
import re
import subprocess
import sys


def allowed_exports(path):
    with open(path) as file:
        return {tuple(line.split()) for line in file if line.strip() and not line.startswith("#")}


def imports_of(objdump, program):
    """(dll, function) for every import by name; (dll, "#ordinal") by number."""
    out = subprocess.run([objdump, "-p", program], capture_output=True, text=True, check=True).stdout
    imports, dll = [], None
    for line in out.splitlines():
        match = re.match(r"\s*DLL Name: (\S+)", line)
        if match:
            dll = match.group(1).lower()
            continue
        if dll is None:
            continue
        if not line.strip():
            dll = None if imports and imports[-1][0] == dll else dll
            continue
        match = re.match(r"\s*[0-9a-fA-F]+\s+(\d+)\s+(\S+)\s*$", line)
        if match:
            imports.append((dll, match.group(2)))
        elif re.match(r"\s*[0-9a-fA-F]+\s+<none>\s+(\S+)", line):
            imports.append((dll, "#" + line.split()[-1]))
    return imports


def main():
    objdump, exports_list, program = sys.argv[1:4]
    allowed = allowed_exports(exports_list)
    imports = imports_of(objdump, program)
    if not imports:
        sys.exit(f"check-imports: no imports read from {program}")
    missing = sorted(f"{dll}!{name}" for dll, name in imports if (dll, name) not in allowed)
    print(f"{len(imports)} imports from {len({dll for dll, _ in imports})} DLLs")
    if missing:
        print("not exported by the Windows of the list:", *missing, sep="\n  ")
        sys.exit(1)


if __name__ == "__main__":
    main()
