#!/usr/bin/python3
"""A BMC with bad data, behind QEMU's external BMC link (ipmi-bmc-extern).

It listens on a free loopback TCP port (written to --port-file) for QEMU's
`-chardev socket,...,reconnect=1` and answers requests in the link's framing:
0xA0 ends a message, 0xA1 a link command (ignored), and 0xA0, 0xA1 or 0xAA
inside either travel as 0xAA and the byte OR 0x10. A request is msg_id,
netfn<<2|lun, cmd, data..., checksum; the answer msg_id, (netfn+1)<<2|lun, cmd,
completion code, data..., checksum (each checksum the two's complement of the
sum of the bytes before it).

The data it serves is one scenario at a time from SCENARIOS, the first at
the start; the OEM request NetFn 30h Cmd 01h with one data byte N (ipmi raw
0x30 0x01 N) switches to scenario N. --list prints the scenarios, a number and
a name a line.

usage: fake-bmc.py --port-file FILE [--lifetime SECONDS] | --list
"""

import argparse
import os
import socket
import sys
import time

END_MESSAGE, END_COMMAND, ESCAPE = 0xA0, 0xA1, 0xAA


# ---- records ----

def compact_sdr(record_id):
    """A compact discrete sensor record, sensor number = ID, "Rec <id>"."""
    name = b"Rec %04x" % record_id
    body = bytes([0x51, 0x02, 0x00, 0x20, 0x00, record_id & 0xFF, 0x0A, 0x01, 0x63, 0x40,
                  0x08, 0x6F, 0x7F, 0x00, 0x7F, 0x00, 0x7F, 0x00, 0xC0]) + bytes(10)
    body += bytes([0xC0 | len(name)]) + name
    record = record_id.to_bytes(2, "little") + body
    return record[:4] + bytes([len(record) - 5]) + record[5:]


def sel_entry(entry_id):
    """A system boot event (sel list: System Event #0x6b | OEM System boot event)."""
    return entry_id.to_bytes(2, "little") + bytes(
        [0x02, 0x16, 0x0C, 0x00, 0x00, 0x41, 0x00, 0x04, 0x12, 0x6B, 0x6F, 0x01, 0xFF, 0xFF])


def checksummed(data):
    return data + bytes([-sum(data) & 0xFF])


def info_area(head, fields, raw=b""):
    """An info area: head, text fields, raw bytes, C1h, padding, checksum."""
    area = bytearray(head)
    for field in fields:
        area += bytes([0xC0 | len(field)]) + field
    area += raw + b"\xC1"
    while (len(area) + 1) % 8:
        area.append(0)
    area[1] = (len(area) + 1) // 8
    return checksummed(bytes(area))


def fru_image(board, chassis_at=1, board_at=4):
    header = checksummed(bytes([0x01, 0x00, chassis_at, board_at, 0x00, 0x00, 0x00]))
    chassis = info_area([0x01, 0x00, 0x17], [b"CH-PN", b"CH-SER"])  # 24 bytes
    return header + chassis + board


GOOD_BOARD = info_area([0x01, 0x00, 0x00, 0x00, 0x00, 0x00], [b"Acme", b"Board X", b"BSER", b"BPN", b""])
# C1h where the board product stands, then what would read as more fields.
END_MARK_BOARD = info_area([0x01, 0x00, 0x00, 0x00, 0x00, 0x00], [b"Acme"],
                           b"\xC1\xC5JUNK!\xC4BSER")


def scenario(name, sdrs=((1, 2), (2, 0xFFFF)), sels=((1, 2), (2, 0xFFFF)), fru=None,
             fru_size=None, answers=None):
    """sdrs, sels: (id, next id) links; answers: {(netfn, cmd): completion code and data}."""
    fru = fru if fru is not None else fru_image(GOOD_BOARD)
    return {
        "name": name,
        "sdrs": [(i, n, compact_sdr(i)) for i, n in sdrs],
        "sels": [(i, n, sel_entry(i)) for i, n in sels],
        "fru": fru,
        "fru_size": fru_size if fru_size is not None else len(fru),
        "answers": answers or {},
    }


SCENARIOS = [
    scenario("good"),
    scenario("sdr-self-loop", sdrs=((1, 1),)),
    scenario("sdr-pair-loop", sdrs=((1, 2), (2, 1))),
    scenario("sel-loop", sels=((1, 2), (2, 1))),
    scenario("fru-end-mark", fru=fru_image(END_MARK_BOARD)),
    # The board area at 256, beyond the device's 64 bytes.
    scenario("fru-beyond", fru=fru_image(GOOD_BOARD, board_at=0x20)),
    # The device says 48 bytes; the board area ends at 64.
    scenario("fru-past-end", fru_size=48),
    scenario("short-device-id",
             answers={(0x06, 0x01): bytes([0x00, 0x20, 0x01, 0x02, 0x03, 0x02, 0xBF, 0x57, 0x01, 0x00, 0x12])}),
    scenario("short-sel-entry", answers={(0x0A, 0x43): bytes([0x00, 0x02, 0x00, 0x01, 0x00, 0x02])}),
    # A reading without its states byte.
    scenario("short-reading", answers={(0x04, 0x2D): bytes([0x00, 0x00, 0xC0])}),
]

DEVICE_ID = bytes([0x00, 0x20, 0x01, 0x02, 0x03, 0x02, 0xBF, 0x57, 0x01, 0x00, 0x12, 0x34])


# ---- answers ----

class Bmc:
    def __init__(self):
        self.current = SCENARIOS[0]

    @staticmethod
    def find(links, wanted):
        if wanted == 0 and links:
            return links[0]
        return next((link for link in links if link[0] == wanted), None)

    def answer(self, netfn, cmd, data):
        """Completion code and data for one request."""
        s = self.current
        if netfn == 0x30 and cmd == 0x01 and len(data) == 1 and data[0] < len(SCENARIOS):
            self.current = SCENARIOS[data[0]]
            return b"\x00"
        if (netfn, cmd) in s["answers"]:
            return s["answers"][(netfn, cmd)]
        if netfn == 0x06 and cmd == 0x01:
            return DEVICE_ID
        if netfn == 0x0A and cmd == 0x22:  # Reserve SDR Repository
            return b"\x00\x01\x00"
        if netfn == 0x0A and cmd == 0x23 and len(data) == 6:  # Get SDR
            link = self.find(s["sdrs"], int.from_bytes(data[2:4], "little"))
            if link is None:
                return b"\xCB"
            offset, count = data[4], data[5]
            return b"\x00" + link[1].to_bytes(2, "little") + link[2][offset:offset + count]
        if netfn == 0x04 and cmd == 0x2D:  # Get Sensor Reading
            return b"\x00\x00\xC0\x01\x00"
        if netfn == 0x0A and cmd == 0x40:  # Get SEL Info
            return (b"\x00\x51" + len(s["sels"]).to_bytes(2, "little") + b"\x50\x3E" +
                    b"\xFF" * 8 + b"\x0A")
        if netfn == 0x0A and cmd == 0x43 and len(data) == 6:  # Get SEL Entry
            link = self.find(s["sels"], int.from_bytes(data[2:4], "little"))
            if link is None:
                return b"\xCB"
            return b"\x00" + link[1].to_bytes(2, "little") + link[2]
        if netfn == 0x0A and cmd == 0x10 and data == b"\x00":  # Get FRU Inventory Area Info
            return b"\x00" + s["fru_size"].to_bytes(2, "little") + b"\x00"
        if netfn == 0x0A and cmd == 0x11 and len(data) == 4 and data[0] == 0:  # Read FRU Data
            offset, count = int.from_bytes(data[1:3], "little"), data[3]
            if offset >= len(s["fru"]):
                return b"\xC9"
            piece = s["fru"][offset:offset + count]
            return bytes([0x00, len(piece)]) + piece
        return b"\xC1"

    def frame(self, message):
        """The answer frame to one unescaped request, or None for a bad one."""
        if len(message) < 4 or sum(message) & 0xFF:
            return None
        msg_id, netfn_lun, cmd, data = message[0], message[1], message[2], message[3:-1]
        body = self.answer(netfn_lun >> 2, cmd, bytes(data))
        reply = checksummed(bytes([msg_id, netfn_lun + 4, cmd]) + body)
        out = bytearray()
        for byte in reply:
            if byte in (END_MESSAGE, END_COMMAND, ESCAPE):
                out += bytes([ESCAPE, byte | 0x10])
            else:
                out.append(byte)
        out.append(END_MESSAGE)
        return bytes(out)


def serve(connection, bmc, deadline):
    message, escaped = bytearray(), False
    while time.monotonic() < deadline:
        connection.settimeout(max(0.1, deadline - time.monotonic()))
        try:
            chunk = connection.recv(4096)
        except socket.timeout:
            continue
        if not chunk:
            return
        for byte in chunk:
            if escaped:
                message.append(byte & ~0x10)
                escaped = False
            elif byte == ESCAPE:
                escaped = True
            elif byte == END_COMMAND:
                message.clear()  # version, capabilities: nothing to answer
            elif byte == END_MESSAGE:
                reply = bmc.frame(message)
                if reply is not None:
                    connection.sendall(reply)
                message.clear()
            else:
                message.append(byte)


def main():
    parser = argparse.ArgumentParser(description="A BMC with bad data for QEMU's external link.")
    parser.add_argument("--port-file", help="where the listening port is written")
    parser.add_argument("--lifetime", type=float, default=300, help="seconds before it exits")
    parser.add_argument("--list", action="store_true", help="print the scenarios and exit")
    args = parser.parse_args()
    if args.list:
        for number, s in enumerate(SCENARIOS):
            print(number, s["name"])
        return 0
    if not args.port_file:
        parser.error("--port-file is needed")
    deadline = time.monotonic() + args.lifetime
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    with open(args.port_file + ".tmp", "w") as f:
        f.write("%d\n" % listener.getsockname()[1])
    # Renamed whole, so a reader never sees half a number.
    os.replace(args.port_file + ".tmp", args.port_file)
    bmc = Bmc()
    while time.monotonic() < deadline:
        listener.settimeout(max(0.1, deadline - time.monotonic()))
        try:
            connection, _ = listener.accept()
        except socket.timeout:
            continue
        with connection:
            serve(connection, bmc, deadline)
    return 0


if __name__ == "__main__":
    sys.exit(main())
