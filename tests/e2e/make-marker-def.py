#!/usr/bin/env python3
"""Writes the module definition of a marker DLL (MarkerDll.cpp): the name of
a real DLL, every export of it forwarded to FORWARD, a copy of the real DLL
under that module name. Named exports keep their ordinals; exports by
ordinal alone are forwarded by ordinal.

    make-marker-def.py REAL.dll NAME FORWARD > NAME.def
"""
import struct
import sys


def exports(path):
    """(ordinal, name or None) of every export of a PE file."""
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    export_rva = struct.unpack_from("<I", data, optional + (96 if magic == 0x10B else 112))[0]
    # Each section: its size and address in memory, and where it lies in the file.
    table = [struct.unpack_from("<8xII4xI", data, optional + optional_size + 40 * i) for i in range(sections)]

    def offset(rva):
        for size, address, raw in table:
            if address <= rva < address + size:
                return rva - address + raw
        sys.exit(f"make-marker-def: RVA {rva:#x} outside the sections of {path}")

    def text(rva):
        start = offset(rva)
        return data[start:data.index(b"\0", start)].decode("ascii")

    base, functions, names, function_table, name_table, ordinal_table = struct.unpack_from(
        "<16xIIIIII", data, offset(export_rva))
    named = {}
    for i in range(names):
        index = struct.unpack_from("<H", data, offset(ordinal_table) + 2 * i)[0]
        named[index] = text(struct.unpack_from("<I", data, offset(name_table) + 4 * i)[0])
    for index in range(functions):
        if struct.unpack_from("<I", data, offset(function_table) + 4 * index)[0]:
            yield base + index, named.get(index)


def main():
    real, name, forward = sys.argv[1:4]
    print(f"LIBRARY {name}.dll\nEXPORTS")
    for ordinal, export in exports(real):
        if export:
            print(f"  {export}={forward}.{export} @{ordinal}")
        else:
            print(f'  ord{ordinal}="{forward}.#{ordinal}" @{ordinal} NONAME')


if __name__ == "__main__":
    main()
