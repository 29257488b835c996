#!/usr/bin/python3
"""Wraps a body file into a KOR910 firmware package: a 108-byte header (format byte, body size,
body checksum) followed by the body, as the viewer's firmware upgrade takes it.

    scripts/make-firmware-package.py BODY OUT [--type firmware|driver|script]

The checksum is the package's own 32-bit CRC (table from 0x09823B6E, start 0xFFFFFFFF, final
complement); it is not the common CRC-32.
"""
import argparse
import struct
import sys

HEADER_SIZE = 108
FORMATS = {"firmware": 0xAA, "driver": 0xAB, "script": 0xAD}


def _table():
    table = []
    for i in range(256):
        c = i
        for _ in range(8):
            if c & 1:
                c ^= 0x09823B6E
            c >>= 1
        table.append(c)
    return table


_TABLE = _table()


def body_checksum(data):
    c = 0xFFFFFFFF
    for b in data:
        c = _TABLE[(c ^ b) & 0xFF] ^ (c >> 8)
    return c ^ 0xFFFFFFFF


def make_package(body, fmt):
    header = bytearray(HEADER_SIZE)
    header[0] = fmt
    struct.pack_into("<I", header, 4, len(body))
    struct.pack_into("<I", header, 104, body_checksum(body))
    return bytes(header) + body


def main(argv):
    parser = argparse.ArgumentParser(description="Wrap a body file into a KOR910 firmware package.")
    parser.add_argument("body", metavar="BODY", help="file whose bytes are sent to the camera")
    parser.add_argument("out", metavar="OUT", help="package file to write")
    parser.add_argument("--type", choices=sorted(FORMATS), default="firmware",
                        help="package type (format byte 0xAA, 0xAB or 0xAD); default firmware")
    args = parser.parse_args(argv)
    try:
        with open(args.body, "rb") as f:
            body = f.read()
    except OSError as e:
        print("make-firmware-package: cannot read %s: %s" % (args.body, e.strerror), file=sys.stderr)
        return 1
    if len(body) > 0xFFFFFFFF:
        print("make-firmware-package: %s is too large (the size field holds 32 bits)" % args.body,
              file=sys.stderr)
        return 1
    try:
        with open(args.out, "wb") as f:
            f.write(make_package(body, FORMATS[args.type]))
    except OSError as e:
        print("make-firmware-package: cannot write %s: %s" % (args.out, e.strerror), file=sys.stderr)
        return 1
    print("make-firmware-package: %s: %s package, %d body bytes, checksum 0x%08X"
          % (args.out, args.type, len(body), body_checksum(body)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
